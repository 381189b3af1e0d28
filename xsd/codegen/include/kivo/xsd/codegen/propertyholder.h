#ifndef KIVO_XSD_CODEGEN_PROPERTYHOLDER_H
#define KIVO_XSD_CODEGEN_PROPERTYHOLDER_H

#include <map>
#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// Annotation properties of a class, member or method of generated code, written as "//@"
// lines in key order. The first value set for a key stays.
class PropertyHolder
{
public:
    using Properties = std::map<std::string, std::string>;

    PropertyHolder() = default;
    PropertyHolder(const PropertyHolder&) = default;
    PropertyHolder& operator=(const PropertyHolder&) = default;
    virtual ~PropertyHolder() = default;

    // Does nothing when name is already set.
    void setProperty(const std::string& name, const std::string& value);
    // Throws NotFoundException with the name when it is not set.
    const std::string& getProperty(const std::string& name) const;
    bool hasProperty(const std::string& name) const { return _properties.count(name) != 0; }
    const Properties& properties() const { return _properties; }

private:
    Properties _properties;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
