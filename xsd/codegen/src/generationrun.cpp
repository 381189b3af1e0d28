#include "kivo/xsd/codegen/generationrun.h"

#include "kivo/xsd/codegen/cppgen.h"
#include "kivo/xsd/codegen/cppwriter.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

#include <utility>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

const std::string GenerationRun::NO_CLASS_TO_WRITE(
    "no class to write: the documents declare no complex type, no element of a complex type and no service");

GenerationRun::GenerationRun(const std::map<std::string, SchemaInfo>& schemaInfos, int options)
    : _schemaInfos(schemaInfos), _options(options)
{
}

void GenerationRun::execute()
{
    Kivo::XSD::Types::TypesManager& manager = Kivo::XSD::Types::TypesManager::instance();
    CppGen gen(_schemaInfos);
    gen.setRefuseUnheld((_options & OPT_REFUSE_UNHELD) != 0);
    for (const auto& entry : manager.getSchemas())
    {
        if (!Utility::isBuiltinNamespace(entry.first))
            gen.prepareSchema(*entry.second);
    }
    for (const auto& entry : manager.getSchemas())
    {
        if (!Utility::isBuiltinNamespace(entry.first))
            entry.second->accept(gen);
    }
    for (const auto& entry : manager.getDefinitions())
        entry.second->accept(gen);
    gen.addConstructors();

    std::vector<std::pair<CppWriter, const CppGen::ClassMap*>> writers;
    for (const auto& entry : gen.schemas())
    {
        std::map<std::string, SchemaInfo>::const_iterator it = _schemaInfos.find(entry.first);
        if (it == _schemaInfos.end())
            throw Kivo::XSD::Types::XSDException("no schema info for " + entry.first);
        const SchemaInfo& info = it->second;
        const int options = (info.preserveOptional() ? CppWriter::OPT_PRESERVE_OPTIONAL : 0) |
                            (info.timestamps() ? CppWriter::OPT_TIMESTAMP : 0);
        writers.emplace_back(CppWriter(info, options), &entry.second);
    }
    // Classes of one name in two namespaces that share a directory would
    // overwrite each other's files: the run stops before writing any.
    std::map<std::string, std::string> files;
    for (const auto& writer : writers)
    {
        for (const auto& entry : *writer.second)
        {
            const ClassInfo& cls = entry.second;
            if (!CppWriter::writesFiles(cls))
                continue;
            const std::string qualified = cls.cppNamespace() + "::" + cls.name();
            for (const Kivo::Path& path :
                 {writer.first.headerPath(cls), writer.first.implementationPath(cls)})
            {
                const auto inserted = files.emplace(path.toString(), qualified);
                if (!inserted.second)
                    throw Kivo::XSD::Types::XSDException("The classes " + inserted.first->second + " and " +
                                                         qualified + " would both be written to " +
                                                         path.toString());
            }
        }
    }
    for (auto& writer : writers)
        writer.first.writeClasses(*writer.second);
    _warnings = gen.warnings();
    // Attributes, simple types and elements of simple types take built-in
    // C++ types: a document of nothing else (xml.xsd) is valid and gives no
    // file, which the run says rather than ending as if it had written one.
    if (files.empty())
        _warnings.push_back(NO_CLASS_TO_WRITE);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
