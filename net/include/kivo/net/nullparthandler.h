#ifndef KIVO_NET_NULLPARTHANDLER_H
#define KIVO_NET_NULLPARTHANDLER_H

#include "kivo/net/parthandler.h"

namespace Kivo
{
namespace Net
{

// Reads each part to its end and discards it.
class NullPartHandler : public PartHandler
{
public:
    NullPartHandler();
    ~NullPartHandler() override;

    void handlePart(const MessageHeader& header, std::istream& stream) override;
};

} // namespace Net
} // namespace Kivo

#endif
