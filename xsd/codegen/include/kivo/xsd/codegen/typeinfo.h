#ifndef KIVO_XSD_CODEGEN_TYPEINFO_H
#define KIVO_XSD_CODEGEN_TYPEINFO_H

#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// The description of one C++ type of generated code: its name and
// namespace, the XML namespace of the schema type it stands for, the
// header(s) declaring it (several separated by "," or ";") and how values
// of it are held and passed.
class TypeInfo
{
public:
    TypeInfo();
    TypeInfo(const std::string& name, const std::string& cppNamespace, const std::string& xmlNamespace,
             const std::string& header, bool systemHeader, bool isVector, bool valueType);

    const std::string& name() const { return _name; }
    const std::string& cppNamespace() const { return _cppNamespace; }
    const std::string& xmlNamespace() const { return _xmlNamespace; }
    // Namespace + "::" + name, also for an empty namespace ("::int").
    const std::string& qualifiedName() const { return _qualifiedName; }
    const std::string& header() const { return _header; }
    bool systemHeader() const { return _systemHeader; }
    bool isVector() const { return _isVector; }
    bool optional() const { return _optional; }
    bool valueType() const { return _valueType; }

    void setVector(bool isVector) { _isVector = isVector; }
    void setOptional(bool optional) { _optional = optional; }

    // By name, then by C++ namespace.
    bool operator<(const TypeInfo& other) const;

private:
    std::string _name;
    std::string _cppNamespace;
    std::string _xmlNamespace;
    std::string _qualifiedName;
    std::string _header;
    bool _systemHeader;
    bool _isVector;
    bool _optional;
    bool _valueType;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
