#ifndef KIVO_NULLCHANNEL_H
#define KIVO_NULLCHANNEL_H

#include "kivo/channel.h"

namespace Kivo {

// Discards every message and accepts (and ignores) every property.
class NullChannel : public Channel
{
public:
    NullChannel();

    void log(const Message& msg) override;
    void setProperty(const std::string& name, const std::string& value) override;

protected:
    ~NullChannel() override;
};

} // namespace Kivo

#endif
