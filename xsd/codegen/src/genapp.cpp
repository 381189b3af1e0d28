/*
 * Runs the schema compiler as a command line application. Option callbacks run first: they load
 * configuration, fill the catalog and set the option bits that main later hands on. main then
 * turns the configuration into one SchemaInfo for each target namespace, parses the named
 * documents into the process-wide TypesManager, resolves them there and lets a GenerationRun write
 * the classes. The order matters, because parsing needs the schema locations that loading the
 * settings collects, and generation needs schemas that are already fixed up.
 */
#include "kivo/xsd/codegen/genapp.h"

#include "kivo/exception.h"
#include "kivo/net/ftpstreamfactory.h"
#include "kivo/net/httpstreamfactory.h"
#include "kivo/path.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"
#include "kivo/uri.h"
#include "kivo/util/helpformatter.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionexception.h"
#include "kivo/xsd/codegen/generationrun.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/typesmanager.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

namespace
{

// The keys under this prefix apply to a schema section that does not set the same key itself.
const std::string DEFAULT_PREFIX("SchemaCompiler.default.");

// Copyright lines: split at line feeds, each trimmed, blank ones dropped.
SchemaInfo::Lines copyrightLines(const std::string& text)
{
    // Trimming skips the white space before each line, line feeds included,
    // so blank lines vanish.
    Kivo::StringTokenizer tok(text, "\n", Kivo::StringTokenizer::TRIM);
    return SchemaInfo::Lines(tok.begin(), tok.end());
}

// Splits a list of header names at commas, semicolons and line ends, so that "a.h, b.h;c.h" gives
// a.h, b.h and c.h.
SchemaInfo::Headers headerSet(const std::string& text)
{
    // IGNORE_EMPTY is needed because two separators may follow each other, as a comma and a line
    // end or the two characters of a Windows line end do.
    Kivo::StringTokenizer tok(text, ",\r\n;",
                              Kivo::StringTokenizer::TRIM | Kivo::StringTokenizer::IGNORE_EMPTY);
    return SchemaInfo::Headers(tok.begin(), tok.end());
}

// An empty library name stays empty, which means no export macro; "Foo" gives "Foo_API".
std::string exportMacro(const std::string& library)
{
    return library.empty() ? library : library + "_API";
}

} // namespace

GenApp::GenApp() : _help(false)
{
    // Options are written "-h" and "--help" on this platform.
    useUnixOptionStyle(true);
}

GenApp::~GenApp() = default;

void GenApp::initialize(Kivo::Util::Application& self)
{
    Kivo::Util::Application::initialize(self);
    // The default opener is process-wide: its factories are registered once.
    static std::once_flag registered;
    // The flag is static, so a second GenApp in the same process passes over the registration.
    std::call_once(registered,
                   []
                   {
                       Kivo::Net::HTTPStreamFactory::registerFactory();
                       Kivo::Net::FTPStreamFactory::registerFactory();
                   });
}

void GenApp::uninitialize()
{
    Kivo::Util::Application::uninitialize();
}

void GenApp::reinitialize(Kivo::Util::Application& self)
{
    Kivo::Util::Application::reinitialize(self);
}

// The callbacks store their results in members of this object, or in its configuration, which main
// reads after the options have been handled.
void GenApp::defineOptions(Kivo::Util::OptionSet& options)
{
    Kivo::Util::Application::defineOptions(options);
    options.addOption(Kivo::Util::Option("help", "h", "Display help information on command line arguments.")
                          .required(false)
                          .repeatable(false)
                          .callback(Kivo::Util::OptionCallback<GenApp>(this, &GenApp::handleHelp)));
    options.addOption(Kivo::Util::Option("config-file", "c", "Load configuration data from the given file.")
                          .required(false)
                          .repeatable(false)
                          .argument("file")
                          .callback(Kivo::Util::OptionCallback<GenApp>(this, &GenApp::handleConfig)));
    options.addOption(
        Kivo::Util::Option("fetch-remote", "",
                           "Fetch imported and included documents named by http and https URLs. "
                           "Without it such a document stops the run, unless the catalog maps "
                           "its URL to a file.")
            .required(false)
            .repeatable(false)
            .callback(Kivo::Util::OptionCallback<GenApp>(this, &GenApp::handleFetchRemote)));
    // The option may be repeated: the entries of several catalogs add up in one map.
    options.addOption(Kivo::Util::Option("catalog", "",
                                         "Read imported and included documents from local files: "
                                         "each line of the given file holds a URL and, after "
                                         "white space, the file read in its place (relative to "
                                         "the catalog's directory); lines starting with # are "
                                         "comments.")
                          .required(false)
                          .repeatable(true)
                          .argument("file")
                          .callback(Kivo::Util::OptionCallback<GenApp>(this, &GenApp::handleCatalog)));
    options.addOption(Kivo::Util::Option("refuse-unheld", "",
                                         "Stop the run at mixed content of a derived type, whose text "
                                         "the generated classes do not hold, instead of warning.")
                          .required(false)
                          .repeatable(false)
                          .callback(Kivo::Util::OptionCallback<GenApp>(this, &GenApp::handleRefuseUnheld)));
}

// Sets one bit in _parseOptions; parseDocument combines it with the option it passes for every
// document.
void GenApp::handleFetchRemote(const std::string&, const std::string&)
{
    _parseOptions |= Kivo::XSD::Parser::XSDContentHandler::OPT_FETCH_REMOTE;
}

// This bit goes to the GenerationRun and not to the parser: whether text is held is decided when
// classes are built.
void GenApp::handleRefuseUnheld(const std::string&, const std::string&)
{
    _generationOptions |= GenerationRun::OPT_REFUSE_UNHELD;
}

// Reads one catalog file into _catalog. With the catalog /cfg/list.txt, the line "urn:a sub/a.xsd"
// maps urn:a to the file URI of /cfg/sub/a.xsd. A file that cannot be opened, or an entry without
// a file name, ends in an exception.
void GenApp::handleCatalog(const std::string&, const std::string& value)
{
    Kivo::Path catalog(value);
    // Made absolute first, because the directory of the catalog is the base for the relative file
    // names in it.
    catalog.makeAbsolute();
    std::ifstream in(catalog.toString().c_str());
    if (!in)
        throw Kivo::OpenFileException(catalog.toString());
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string url;
        std::string file;
        // The extraction fails on a blank line, and the test order then keeps url[0] from being
        // read on an empty string.
        if (!(fields >> url) || url[0] == '#')
            continue;
        // The file name ends at the next white space; what follows it on the line is not read.
        if (!(fields >> file))
            throw Kivo::DataFormatException("Catalog entry without a file", url);
        Kivo::Path path(file);
        path.makeAbsolute(catalog.parent());
        // Assignment lets a later entry for the same URL replace an earlier one, also across
        // catalogs.
        _catalog[url] = documentURI(path.toString());
    }
}

// The flag makes main return success at once, so --help works without a file argument, and ending
// the option processing keeps the options after it from taking effect.
void GenApp::handleHelp(const std::string&, const std::string&)
{
    _help = true;
    displayHelp();
    endOptionProcessing();
}

// A relative name is taken from the working directory. The settings are merged into the
// application's configuration, where loadSchemaInfos finds them.
void GenApp::handleConfig(const std::string&, const std::string& value)
{
    Kivo::Path path(value);
    path.makeAbsolute();
    loadConfiguration(path.toString(), 0);
}

void GenApp::displayHelp()
{
    Kivo::Util::HelpFormatter help(options());
    help.setCommand(config().getString("application.baseName", "schemacompiler"));
    help.setUsage("[<option> ...] <file> ...");
    help.setHeader("\nKivo Schema Compiler\n"
                   "Copyright (c) the Kivo developers. All rights reserved.\n\n"
                   "Parses XML Schema and WSDL files and generates C++ classes annotated with "
                   "remote-object attributes from the types and services defined in them.\n\n"
                   "The following command line options are supported:");
    // The keys listed here are those read by loadDefaults and loadSchemaInfo, so a key added or
    // renamed there has to be changed in this text as well.
    help.setFooter("\nSettings of the configuration file (--config-file):\n"
                   "  SchemaCompiler.default.namespace         C++ namespace of the classes\n"
                   "  SchemaCompiler.default.library           export macro: <library>_API\n"
                   "  SchemaCompiler.default.include           header directory (default: .)\n"
                   "  SchemaCompiler.default.src               source directory (default: .)\n"
                   "  SchemaCompiler.default.includeRoot       #include names are relative to it\n"
                   "  SchemaCompiler.default.copyright         banner text, one entry per line\n"
                   "  SchemaCompiler.default.alwaysInclude     headers every header includes\n"
                   "  SchemaCompiler.default.attributes        write //@ annotations (true)\n"
                   "  SchemaCompiler.default.preserveOptional  optional nillable values (false)\n"
                   "  SchemaCompiler.default.timestamps        date the generated files (false)\n"
                   "  SchemaCompiler.schema[N][@targetNamespace]  a section's namespace\n"
                   "  SchemaCompiler.schema[N][@location]         where its imports find it\n"
                   "  SchemaCompiler.schema[N].namespace          its C++ namespace (required)\n"
                   "  SchemaCompiler.schema[N].<key>              a default key, for it alone\n"
                   "Sections are numbered from 0 without gaps. An include root left out is the\n"
                   "include directory itself. Paths may hold environment variables (${NAME}).\n\n"
                   "For more information, see the Kivo documentation.");
    help.setUnixStyle(true);
    help.setIndent(8);
    help.format(std::cout);
}

int GenApp::main(const std::vector<std::string>& args)
{
    if (_help)
        return EXIT_OK;
    // No file to read is a usage error: the help is shown as for --help, but the exit code is 1.
    if (args.empty())
    {
        displayHelp();
        return 1;
    }
    // Comes before parsing because it fills _schemaLocations, which the parser uses to find
    // imported schemas. A faulty configuration also stops the run before a document is opened.
    loadSchemaInfos();
    // A document that is not what it claims to be ends the run as every
    // other failure after start-up does (exit 70), named by the framework's
    // log of the exception.
    for (const std::string& argument : args)
        parseDocument(argument);
    // Runs once after all documents are loaded, so that references between documents named
    // separately on the command line can be resolved too.
    Kivo::XSD::Types::TypesManager::instance().fixupSchemas();
    generate();
    return EXIT_OK;
}

std::string GenApp::documentURI(const std::string& argument)
{
    if (argument.find("://") != std::string::npos)
        return argument;
    Kivo::Path path(argument);
    path.makeAbsolute();
    std::string encoded;
    // "?" and "#" would start a query or fragment; "%" and the unsafe
    // characters are escaped by the encoder itself.
    Kivo::URI::encode(path.toString(Kivo::Path::PATH_UNIX), "?#", encoded);
    return "file://" + encoded;
}

void GenApp::parseDocument(const std::string& argument)
{
    // The parser's loader opens the document with external entities off and
    // registers it, with what it imports and includes, in the registry.
    // What it reads becomes code, so it refuses SOAP-encoded arrays where a
    // document uses them.
    using Kivo::XSD::Parser::XSDContentHandler;
    // The refusal of SOAP-encoded arrays is fixed here, while _parseOptions holds only what the
    // command line asked for. Locations and catalog are shared by all documents of the run.
    XSDContentHandler::loadXSD(Kivo::URI(documentURI(argument)), _schemaLocations,
                               XSDContentHandler::OPT_REFUSE_SOAP_ENCODED_ARRAYS | _parseOptions, _catalog);
}

// The run takes the schemas from the TypesManager and not as arguments, so parseDocument and
// fixupSchemas must have finished. If execute throws, the warnings are not logged.
void GenApp::generate()
{
    GenerationRun run(_schemaInfos, _generationOptions);
    run.execute();
    // A refused run says one thing only; a run that went through says what
    // it left out.
    for (const std::string& warning : run.warnings())
        logger().warning(warning);
}

// Builds the map from target namespace to settings. The defaults stand under the empty namespace
// and serve a schema without a target namespace; a schema with a namespace that has no section of
// its own does not fall back to them, and GenerationRun stops the run for it.
void GenApp::loadSchemaInfos()
{
    const SchemaInfo defaults = loadDefaults();
    _schemaInfos.insert(SchemaInfos::value_type(defaults.targetNamespace(), defaults));
    // Counting ends at the first missing index: with sections 0, 1 and 3, only 0 and 1 are read.
    for (int index = 0;; ++index)
    {
        const std::string key = "SchemaCompiler.schema[" + std::to_string(index) + "][@targetNamespace]";
        if (!config().hasProperty(key))
            break;
        const SchemaInfo info = loadSchemaInfo(defaults, index);
        // insert keeps an existing entry, so of two sections with the same target namespace the
        // first one supplies the settings.
        _schemaInfos.insert(SchemaInfos::value_type(info.targetNamespace(), info));
    }
}

// Settings that are absent get a fallback here, so the result is complete and loadSchemaInfo can
// take from it whatever a section leaves out.
SchemaInfo GenApp::loadDefaults() const
{
    const Kivo::Util::AbstractConfiguration& cfg = config();
    // A missing key gives an empty path, which SchemaInfo turns into the working directory.
    const auto path = [&cfg](const std::string& key)
    { return Kivo::Path(Kivo::Path::expand(cfg.getString(DEFAULT_PREFIX + key, ""))); };
    // Without an include root the include directory is the root: include
    // names are then the bare header names, whatever the working directory.
    const Kivo::Path include = path("include");
    return SchemaInfo("", cfg.getString(DEFAULT_PREFIX + "namespace", ""),
                      exportMacro(cfg.getString(DEFAULT_PREFIX + "library", "")), include, path("src"),
                      cfg.hasProperty(DEFAULT_PREFIX + "includeRoot") ? path("includeRoot") : include,
                      copyrightLines(cfg.getString(DEFAULT_PREFIX + "copyright", "")),
                      headerSet(cfg.getString(DEFAULT_PREFIX + "alwaysInclude", "")),
                      cfg.getBool(DEFAULT_PREFIX + "attributes", true),
                      cfg.getBool(DEFAULT_PREFIX + "preserveOptional", false),
                      cfg.getBool(DEFAULT_PREFIX + "timestamps", false));
}

// Reads one numbered section and fills its gaps from the defaults. It is not const because it also
// records the section's location for the parser. SchemaInfo throws if the resulting include
// directory lies outside the include root.
SchemaInfo GenApp::loadSchemaInfo(const SchemaInfo& defaults, int index)
{
    const Kivo::Util::AbstractConfiguration& cfg = config();
    const std::string prefix = "SchemaCompiler.schema[" + std::to_string(index) + "]";
    const std::string targetNamespace = cfg.getString(prefix + "[@targetNamespace]");
    // The empty namespace is the key of the defaults in _schemaInfos, so a section must not claim
    // it.
    if (targetNamespace.empty())
        throw Kivo::Util::EmptyOptionException("targetNamespace must be specified for schema element");
    const std::string location = cfg.getString(prefix + "[@location]", "");
    if (!location.empty())
        _schemaLocations[targetNamespace] = location;

    const std::string sub = prefix + ".";
    // Read without a fallback: unlike the other keys of a section, the C++ namespace is required
    // and is not taken from the defaults.
    const std::string cppNamespace = cfg.getString(sub + "namespace");
    const std::string macro = cfg.hasProperty(sub + "library") ? exportMacro(cfg.getString(sub + "library"))
                                                               : defaults.exportMacro();
    const auto path = [&cfg, &sub](const std::string& key, const Kivo::Path& deflt)
    { return Kivo::Path(Kivo::Path::expand(cfg.getString(sub + key, deflt.toString()))); };
    const SchemaInfo::Lines copyright = cfg.hasProperty(sub + "copyright")
                                            ? copyrightLines(Kivo::trim(cfg.getString(sub + "copyright")))
                                            : defaults.copyright();
    const SchemaInfo::Headers always = cfg.hasProperty(sub + "alwaysInclude")
                                           ? headerSet(cfg.getString(sub + "alwaysInclude"))
                                           : defaults.alwaysInclude();
    // A section without an include root takes the configured default root,
    // or else its own include directory.
    const Kivo::Path include = path("include", defaults.include());
    const bool defaultRoot = cfg.hasProperty(DEFAULT_PREFIX + "includeRoot");
    // Take a section whose include directory is inc/a. If the default root is configured as inc,
    // its headers are included as a/Foo.h; if no root is configured, the root is inc/a itself and
    // the name is Foo.h. The defaults' own root cannot tell these cases apart, since without a
    // setting it equals the default include directory.
    const Kivo::Path root = cfg.hasProperty(sub + "includeRoot") || defaultRoot
                                ? path("includeRoot", defaults.includeRoot())
                                : include;
    return SchemaInfo(targetNamespace, cppNamespace, macro, include, path("src", defaults.src()), root,
                      copyright, always, cfg.getBool(sub + "attributes", defaults.attributes()),
                      cfg.getBool(sub + "preserveOptional", defaults.preserveOptional()),
                      cfg.getBool(sub + "timestamps", defaults.timestamps()));
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
