#ifndef KIVO_CPPPARSER_ATTRIBUTES_H
#define KIVO_CPPPARSER_ATTRIBUTES_H

#include <map>
#include <string>

namespace Kivo
{
namespace CppParser
{

// The "//@" annotations of a symbol: attribute names (dotted paths for
// nested attributes, such as soap.ns.prefix) mapped to their values. A flag
// without a value holds the empty string.
class Attributes
{
public:
    using Map = std::map<std::string, std::string>;
    using Iterator = Map::const_iterator;

    Attributes();
    Attributes(const Attributes& other);
    ~Attributes();
    Attributes& operator=(const Attributes& other);

    void set(const std::string& name, const std::string& value);
    // Inserts an empty value when the name is missing.
    std::string& operator[](const std::string& name);
    bool contains(const std::string& name) const;
    void remove(const std::string& name);
    void clear();
    void swap(Attributes& other) noexcept;

    Iterator begin() const { return _map.begin(); }
    Iterator end() const { return _map.end(); }

    // The getters without a default throw NotFoundException with the name
    // when it is missing.
    const std::string& getString(const std::string& name) const;
    std::string getString(const std::string& name, const std::string& deflt) const;
    // Every value but the exact text "false" is true, the empty one too.
    bool getBool(const std::string& name) const;
    bool getBool(const std::string& name, bool deflt) const;
    // Parsed as a decimal integer; SyntaxException when it is none.
    int getInt(const std::string& name) const;
    int getInt(const std::string& name, int deflt) const;

private:
    Map _map;
};

} // namespace CppParser
} // namespace Kivo

#endif
