// Code generation from a schema: the document is read and resolved, every
// target namespace it registered gets a C++ namespace of its own, and the
// classes are built and written into a directory of this process.

#include "fuzzsupport.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/uri.h"
#include "kivo/xsd/codegen/generationrun.h"
#include "kivo/xsd/codegen/schemainfo.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/typesmanager.h"
#include "schemadocument.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    using Kivo::XSD::CodeGen::SchemaInfo;
    Fuzz::SchemaDocument document(data, size);
    Path out(Fuzz::SchemaDocument::directory());
    out.pushDirectory("out");
    Fuzz::expectingFailures(
        [&]
        {
            std::map<std::string, std::string> locations;
            (void)XSD::Parser::XSDContentHandler::loadXSD(URI(document.uri()), locations);
            XSD::Types::TypesManager& manager = XSD::Types::TypesManager::instance();
            manager.fixupSchemas();
            std::map<std::string, SchemaInfo> infos;
            int n = 0;
            for (const auto& entry : manager.getSchemas())
                infos.emplace(entry.first, SchemaInfo(entry.first, "Fuzz::N" + std::to_string(n++), "", out,
                                                      out, out, {}, {}, true, false, false));
            infos.emplace("", SchemaInfo("", "Fuzz", "", out, out, out, {}, {}, true, false, false));
            XSD::CodeGen::GenerationRun(infos).execute();
        });
    if (File(out).exists())
        File(out).remove(true);
    return 0;
}
