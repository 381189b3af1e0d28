/*
 * Gives formatters a default in which setting or reading a property throws
 * PropertyNotSupportedException, whatever its name.
 */
#include "kivo/formatter.h"

#include "kivo/exception.h"

namespace Kivo {

Formatter::Formatter() = default;

Formatter::~Formatter() = default;

void Formatter::setProperty(const std::string&, const std::string&)
{
    throw PropertyNotSupportedException();
}

std::string Formatter::getProperty(const std::string&) const
{
    throw PropertyNotSupportedException();
}

} // namespace Kivo
