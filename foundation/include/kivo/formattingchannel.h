#ifndef KIVO_FORMATTINGCHANNEL_H
#define KIVO_FORMATTINGCHANNEL_H

#include "kivo/channel.h"
#include "kivo/formatter.h"

namespace Kivo {

// Formats each message with its formatter and passes a copy with the
// formatted text to its target channel. Without a target messages are
// dropped; without a formatter they pass unchanged. Complete the set-up
// before sharing the channel between threads.
class FormattingChannel : public Channel
{
public:
    FormattingChannel();
    explicit FormattingChannel(Formatter* pFormatter);
    FormattingChannel(Formatter* pFormatter, Channel* pChannel);

    void setFormatter(Formatter* pFormatter);
    Formatter* getFormatter() const;
    void setChannel(Channel* pChannel);
    Channel* getChannel() const;

    void log(const Message& msg) override;
    // "channel" and "formatter" name objects of the logging registry; other
    // names go to the target channel (ignored without one).
    void setProperty(const std::string& name, const std::string& value) override;
    void open() override;
    void close() override;

protected:
    ~FormattingChannel() override;

private:
    Formatter::Ptr _pFormatter;
    Channel::Ptr _pChannel;
};

} // namespace Kivo

#endif
