/*
 * Passes log messages on to another channel after a formatter has turned them into text. Both
 * partners are optional: without a channel a message is dropped, and without a formatter it goes
 * on unchanged. open() and close() are forwarded to the channel too.
 */
#include "kivo/formattingchannel.h"

#include "kivo/loggingregistry.h"

namespace Kivo {

FormattingChannel::FormattingChannel() = default;

FormattingChannel::FormattingChannel(Formatter* pFormatter) : _pFormatter(pFormatter, true) {}

FormattingChannel::FormattingChannel(Formatter* pFormatter, Channel* pChannel)
    : _pFormatter(pFormatter, true), _pChannel(pChannel, true)
{
}

FormattingChannel::~FormattingChannel()
{
    _pChannel = nullptr;
    _pFormatter = nullptr;
}

void FormattingChannel::setFormatter(Formatter* pFormatter)
{
    _pFormatter.assign(pFormatter, true);
}

Formatter* FormattingChannel::getFormatter() const
{
    return const_cast<Formatter*>(_pFormatter.get());
}

void FormattingChannel::setChannel(Channel* pChannel)
{
    _pChannel.assign(pChannel, true);
}

Channel* FormattingChannel::getChannel() const
{
    return const_cast<Channel*>(_pChannel.get());
}

void FormattingChannel::log(const Message& msg)
{
    if (!_pChannel)
        return;
    if (!_pFormatter)
    {
        _pChannel->log(msg);
        return;
    }
    std::string text;
    _pFormatter->format(msg, text);
    // The formatted text goes into a new message built from the original, which is const and stays
    // as it was.
    _pChannel->log(Message(msg, text));
}

void FormattingChannel::setProperty(const std::string& name, const std::string& value)
{
    // For these two properties the value is a name to look up in the default registry. Other
    // properties go to the channel, so "channel" has to be set before them; without a channel they
    // are ignored.
    if (name == "channel")
        setChannel(LoggingRegistry::defaultRegistry().channelForName(value).get());
    else if (name == "formatter")
        setFormatter(LoggingRegistry::defaultRegistry().formatterForName(value).get());
    else if (_pChannel)
        _pChannel->setProperty(name, value);
}

void FormattingChannel::open()
{
    if (_pChannel)
        _pChannel->open();
}

void FormattingChannel::close()
{
    if (_pChannel)
        _pChannel->close();
}

} // namespace Kivo
