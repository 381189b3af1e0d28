/*
 * Supplies channel defaults: open and close do nothing, and setting or getting a property throws
 * an exception made with its name.
 */
#include "kivo/channel.h"

#include "kivo/exception.h"

namespace Kivo {

Channel::Channel() = default;

Channel::~Channel() = default;

void Channel::setProperty(const std::string& name, const std::string&)
{
    throw PropertyNotSupportedException(name);
}

std::string Channel::getProperty(const std::string& name) const
{
    throw PropertyNotSupportedException(name);
}

void Channel::open() {}

void Channel::close() {}

} // namespace Kivo
