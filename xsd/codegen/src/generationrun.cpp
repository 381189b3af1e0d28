#include "kivo/xsd/codegen/generationrun.h"

#include "kivo/xsd/codegen/cppgen.h"
#include "kivo/xsd/codegen/cppwriter.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

GenerationRun::GenerationRun(const std::map<std::string, SchemaInfo>& schemaInfos) : _schemaInfos(schemaInfos)
{
}

void GenerationRun::execute()
{
    Kivo::XSD::Types::TypesManager& manager = Kivo::XSD::Types::TypesManager::instance();
    CppGen gen(_schemaInfos);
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

    for (const auto& entry : gen.schemas())
    {
        std::map<std::string, SchemaInfo>::const_iterator it = _schemaInfos.find(entry.first);
        if (it == _schemaInfos.end())
            throw Kivo::XSD::Types::XSDException("no schema info for " + entry.first);
        const SchemaInfo& info = it->second;
        const int options = (info.preserveOptional() ? CppWriter::OPT_PRESERVE_OPTIONAL : 0) |
                            (info.timestamps() ? CppWriter::OPT_TIMESTAMP : 0);
        CppWriter writer(info, options);
        writer.writeClasses(entry.second);
    }
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
