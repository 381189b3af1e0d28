// XML Schema and WSDL documents, read into the schema model. Each input is
// written to a file of its own (the reader loads documents by URI), and the
// schemas it registered are taken out of the process-wide registry again,
// so inputs do not merge into each other.

#include "fuzzsupport.h"
#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/path.h"
#include "kivo/process.h"
#include "kivo/uri.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/typesmanager.h"

#include <map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    static const Path directory = []
    {
        Path dir(Path::temp());
        dir.pushDirectory("kivo-fuzz-xsd-" + std::to_string(Process::id()));
        File(dir).createDirectories();
        return dir;
    }();
    static int counter = 0;
    const Path file(directory, "doc" + std::to_string(++counter) + ".xsd");
    {
        FileOutputStream out(file.toString());
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Fuzz::expectingFailures(
        [&]
        {
            std::map<std::string, std::string> locations;
            (void)XSD::Parser::XSDContentHandler::loadXSD(URI("file://" + file.toString()), locations);
        });
    File(file).remove();

    using Kivo::XSD::Types::TypesManager;
    static const TypesManager::Schemas builtIn = TypesManager::instance().getSchemas();
    std::vector<std::string> added;
    for (const auto& entry : TypesManager::instance().getSchemas())
    {
        if (!builtIn.count(entry.first))
            added.push_back(entry.first);
    }
    for (const std::string& ns : added)
        TypesManager::instance().eraseSchema(ns);
    return 0;
}
