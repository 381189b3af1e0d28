#ifndef KIVO_CONSOLECHANNEL_H
#define KIVO_CONSOLECHANNEL_H

#include "kivo/channel.h"
#include "kivo/mutex.h"

#include <ostream>

namespace Kivo {

// Writes the text of each message as one line to a stream (std::clog by
// default). One lock for all console channels keeps lines from different
// threads whole.
class ConsoleChannel : public Channel
{
public:
    ConsoleChannel();
    // The stream must outlive the channel.
    explicit ConsoleChannel(std::ostream& str);

    void log(const Message& msg) override;

protected:
    ~ConsoleChannel() override;

private:
    std::ostream& _str;
    static FastMutex _mutex;
};

} // namespace Kivo

#endif
