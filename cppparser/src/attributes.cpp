/*
 * Keeps attributes as text in a map from name to value and converts to bool or int only when a
 * value is read. The getters without a default go through getString() and throw NotFoundException
 * for an absent name, while those with a default return it instead.
 */
#include "kivo/cppparser/attributes.h"

#include "kivo/exception.h"
#include "kivo/numberparser.h"

namespace Kivo
{
namespace CppParser
{

Attributes::Attributes() = default;

Attributes::Attributes(const Attributes& other) = default;

Attributes::~Attributes() = default;

Attributes& Attributes::operator=(const Attributes& other)
{
    // Copying first and swapping afterwards leaves this object unchanged if the copy throws, and
    // makes self-assignment harmless.
    Attributes copy(other);
    swap(copy);
    return *this;
}

void Attributes::set(const std::string& name, const std::string& value)
{
    _map[name] = value;
}

std::string& Attributes::operator[](const std::string& name)
{
    // An absent name is entered with an empty value, so even a mere read makes contains() true for
    // it.
    return _map[name];
}

bool Attributes::contains(const std::string& name) const
{
    return _map.find(name) != _map.end();
}

void Attributes::remove(const std::string& name)
{
    _map.erase(name);
}

void Attributes::clear()
{
    _map.clear();
}

void Attributes::swap(Attributes& other) noexcept
{
    _map.swap(other._map);
}

const std::string& Attributes::getString(const std::string& name) const
{
    Map::const_iterator it = _map.find(name);
    if (it == _map.end())
        throw NotFoundException(name);
    return it->second;
}

std::string Attributes::getString(const std::string& name, const std::string& deflt) const
{
    Map::const_iterator it = _map.find(name);
    return it == _map.end() ? deflt : it->second;
}

bool Attributes::getBool(const std::string& name) const
{
    // Any text but the exact "false" counts as true, including "", "0" and "False".
    return getString(name) != "false";
}

bool Attributes::getBool(const std::string& name, bool deflt) const
{
    Map::const_iterator it = _map.find(name);
    return it == _map.end() ? deflt : it->second != "false";
}

int Attributes::getInt(const std::string& name) const
{
    return NumberParser::parse(getString(name));
}

int Attributes::getInt(const std::string& name, int deflt) const
{
    Map::const_iterator it = _map.find(name);
    // The default covers only an absent name; a value that is present is parsed, whatever its
    // text.
    return it == _map.end() ? deflt : NumberParser::parse(it->second);
}

} // namespace CppParser
} // namespace Kivo
