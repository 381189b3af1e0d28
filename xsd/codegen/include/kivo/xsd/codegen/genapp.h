#ifndef KIVO_XSD_CODEGEN_GENAPP_H
#define KIVO_XSD_CODEGEN_GENAPP_H

#include "kivo/util/application.h"
#include "kivo/xsd/codegen/schemainfo.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// The schema compiler: reads the XML Schema and WSDL documents named on the
// command line into the schema registry and writes C++ classes for their
// types and services, with the settings of the "SchemaCompiler"
// configuration keys.
class GenApp : public Kivo::Util::Application
{
public:
    using SchemaInfos = std::map<std::string, SchemaInfo>;

    GenApp();
    ~GenApp() override;

    const SchemaInfos& schemaInfos() const { return _schemaInfos; }
    const std::map<std::string, std::string>& schemaLocations() const { return _schemaLocations; }

    // Reads the defaults and every schema section of the configuration.
    void loadSchemaInfos();
    SchemaInfo loadDefaults() const;
    SchemaInfo loadSchemaInfo(const SchemaInfo& defaults, int index);

    // The document URI of a command-line argument: a path becomes a file
    // URI of its absolute path, percent-encoded; a URI stays as it is.
    static std::string documentURI(const std::string& argument);

protected:
    void initialize(Kivo::Util::Application& self) override;
    void uninitialize() override;
    void reinitialize(Kivo::Util::Application& self) override;
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    void handleHelp(const std::string& name, const std::string& value);
    void handleConfig(const std::string& name, const std::string& value);
    void handleFetchRemote(const std::string& name, const std::string& value);
    void handleCatalog(const std::string& name, const std::string& value);
    void handleRefuseUnheld(const std::string& name, const std::string& value);
    void displayHelp();
    void parseDocument(const std::string& argument);
    void generate();

    bool _help;
    // XSDContentHandler options beyond the defaults.
    int _parseOptions = 0;
    // GenerationRun options.
    int _generationOptions = 0;
    Kivo::XSD::Parser::XSDContentHandler::Catalog _catalog;
    SchemaInfos _schemaInfos;
    std::map<std::string, std::string> _schemaLocations;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
