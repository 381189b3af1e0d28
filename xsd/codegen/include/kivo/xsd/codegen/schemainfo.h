#ifndef KIVO_XSD_CODEGEN_SCHEMAINFO_H
#define KIVO_XSD_CODEGEN_SCHEMAINFO_H

#include "kivo/path.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// The code-generation settings of one XML target namespace: the C++
// namespace and export macro of its classes, where their headers and
// implementation files go, the copyright banner and the headers every
// generated header includes. The record of the empty namespace holds the
// defaults.
class SchemaInfo
{
public:
    using Lines = std::vector<std::string>;
    using Headers = std::set<std::string>;

    // Puts the three directories into absolute directory form (an empty one
    // is the current directory); the include directory must lie below the
    // include root (assertion "pos == 0").
    SchemaInfo(const std::string& targetNamespace, const std::string& cppNamespace,
               const std::string& exportMacro, const Kivo::Path& include, const Kivo::Path& src,
               const Kivo::Path& includeRoot, const Lines& copyright, const Headers& alwaysInclude,
               bool attributes, bool preserveOptional, bool timestamps);

    const std::string& targetNamespace() const { return _targetNamespace; }
    const std::string& cppNamespace() const { return _cppNamespace; }
    const std::string& exportMacro() const { return _exportMacro; }
    const Kivo::Path& include() const { return _include; }
    const Kivo::Path& src() const { return _src; }
    const Kivo::Path& includeRoot() const { return _includeRoot; }
    const Lines& copyright() const { return _copyright; }
    const Headers& alwaysInclude() const { return _alwaysInclude; }
    // The include directory relative to the include root.
    const std::string& includePrefix() const { return _includePrefix; }
    bool attributes() const { return _attributes; }
    bool preserveOptional() const { return _preserveOptional; }
    bool timestamps() const { return _timestamps; }

    // The name by which generated code includes the header of a class:
    // the include prefix, the class name and ".h", with forward slashes.
    std::string headerFor(const std::string& className) const;

private:
    static Kivo::Path directory(const Kivo::Path& path);

    std::string _targetNamespace;
    std::string _cppNamespace;
    std::string _exportMacro;
    Kivo::Path _include;
    Kivo::Path _src;
    Kivo::Path _includeRoot;
    Lines _copyright;
    Headers _alwaysInclude;
    std::string _includePrefix;
    bool _attributes;
    bool _preserveOptional;
    bool _timestamps;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
