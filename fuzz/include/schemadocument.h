#ifndef KIVO_FUZZ_SCHEMADOCUMENT_H
#define KIVO_FUZZ_SCHEMADOCUMENT_H

// What the schema fuzz targets share: the reader loads documents by URI, so
// each input is written to a file of its own, and the schemas it registered
// are taken out of the process-wide registry again, so inputs do not merge
// into each other.

#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/path.h"
#include "kivo/process.h"
#include "kivo/xsd/types/typesmanager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kivo
{
namespace Fuzz
{

// The input as a file in a directory of this process, removed again at the
// end of the scope together with what the input registered.
class SchemaDocument
{
public:
    SchemaDocument(const std::uint8_t* data, std::size_t size) : _file(directory(), name())
    {
        FileOutputStream out(_file.toString());
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    ~SchemaDocument()
    {
        File(_file).remove();
        using Kivo::XSD::Types::TypesManager;
        std::vector<std::string> added;
        for (const auto& entry : TypesManager::instance().getSchemas())
        {
            if (!builtIn().count(entry.first))
                added.push_back(entry.first);
        }
        for (const std::string& ns : added)
            TypesManager::instance().eraseSchema(ns);
    }

    SchemaDocument(const SchemaDocument&) = delete;
    SchemaDocument& operator=(const SchemaDocument&) = delete;

    std::string uri() const { return "file://" + _file.toString(); }

    static const Path& directory()
    {
        static const Path dir = []
        {
            Path d(Path::temp());
            d.pushDirectory("kivo-fuzz-xsd-" + std::to_string(Process::id()));
            File(d).createDirectories();
            return d;
        }();
        return dir;
    }

private:
    static std::string name()
    {
        static int counter = 0;
        return "doc" + std::to_string(++counter) + ".xsd";
    }

    // The schemas present before the first input: the built-in ones.
    static const Kivo::XSD::Types::TypesManager::Schemas& builtIn()
    {
        static const Kivo::XSD::Types::TypesManager::Schemas schemas =
            Kivo::XSD::Types::TypesManager::instance().getSchemas();
        return schemas;
    }

    Path _file;
};

} // namespace Fuzz
} // namespace Kivo

#endif
