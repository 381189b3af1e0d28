/*
 * Holds the generation settings of one target namespace. The constructor makes the three
 * directories absolute and derives from two of them the prefix that headerFor puts before a header
 * name, so an unsuitable pair fails at construction, before files are written.
 */
#include "kivo/xsd/codegen/schemainfo.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

SchemaInfo::SchemaInfo(const std::string& targetNamespace, const std::string& cppNamespace,
                       const std::string& exportMacro, const Kivo::Path& include, const Kivo::Path& src,
                       const Kivo::Path& includeRoot, const Lines& copyright, const Headers& alwaysInclude,
                       bool attributes, bool preserveOptional, bool timestamps)
    : _targetNamespace(targetNamespace), _cppNamespace(cppNamespace), _exportMacro(exportMacro),
      _include(directory(include)), _src(directory(src)), _includeRoot(directory(includeRoot)),
      _copyright(copyright), _alwaysInclude(alwaysInclude), _attributes(attributes),
      _preserveOptional(preserveOptional), _timestamps(timestamps)
{
    const std::string root = _includeRoot.toString();
    const std::string inc = _include.toString();
    // Include names are relative to the root: a directory outside it has
    // none.
    if (inc.compare(0, root.size(), root) != 0)
        throw Kivo::InvalidArgumentException("The include directory " + inc +
                                             " is not inside the include root " + root);
    // With the root /w/inc/ and the include directory /w/inc/gen/ the prefix is gen/; equal
    // directories give an empty one.
    _includePrefix = inc.substr(root.size());
}

// The trailing separator makes the constructor's prefix test compare whole directory names:
// /w/include/ does not start with /w/inc/.
Kivo::Path SchemaInfo::directory(const Kivo::Path& path)
{
    Kivo::Path result(path);
    result.makeDirectory();
    result.makeAbsolute();
    return result;
}

std::string SchemaInfo::headerFor(const std::string& className) const
{
    if (_includePrefix.empty())
        return className + ".h";
    Kivo::Path header(_includePrefix);
    header.makeDirectory();
    header.setBaseName(className);
    header.setExtension("h");
    // Include names are written with forward slashes on every platform.
    return header.toString(Kivo::Path::PATH_UNIX);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
