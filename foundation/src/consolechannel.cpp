/*
 * Logs each message's text as one flushed line to a stream, std::clog by default.
 */
#include "kivo/consolechannel.h"

#include <iostream>

namespace Kivo {

// Shared by all instances, since several may write to one stream.
FastMutex ConsoleChannel::_mutex;

ConsoleChannel::ConsoleChannel() : _str(std::clog) {}

ConsoleChannel::ConsoleChannel(std::ostream& str) : _str(str) {}

ConsoleChannel::~ConsoleChannel() = default;

void ConsoleChannel::log(const Message& msg)
{
    FastMutex::ScopedLock lock(_mutex);
    _str << msg.getText() << std::endl;
}

} // namespace Kivo
