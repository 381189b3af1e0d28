#include "kivo/upnp/devicecompiler/devicecompilerapp.h"

#include "kivo/codegeneration/cppgenerator.h"
#include "kivo/cppparser/utility.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/upnp/devicecompiler/servicecodegen.h"
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"
#include "kivo/upnp/urn.h"
#include "kivo/util/helpformatter.h"
#include "kivo/util/layeredconfiguration.h"
#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"

#include <iostream>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

namespace
{

const std::string OUTPUT("DeviceCompiler.output.");
const std::string SERVICE("DeviceCompiler.input.services.service[");

// Settings of the run that every service shares.
struct Output
{
    std::string nameSpace;
    Kivo::Path includeDir;
    Kivo::Path srcDir;
    std::string eventSuffix;
    std::string library;
    std::string copyright;
};

// Runs one generator over a freshly opened file pair; when it fails, the
// half-written pair is removed before the error goes on.
template <class Generate>
void writeClass(const Output& out, const std::string& alwaysInclude, std::ofstream& header,
                std::ofstream& source, const std::string& className, Generate generate)
{
    try
    {
        CodeGeneration::CppGenerator gen(out.nameSpace, out.library, true, out.copyright, header, source);
        gen.setWriteAttributes(true);
        if (!alwaysInclude.empty())
            gen.addInclude(alwaysInclude);
        generate(gen);
    }
    catch (...)
    {
        header.close();
        source.close();
        Kivo::Path headerPath(out.includeDir, className + ".h");
        Kivo::Path sourcePath(out.srcDir, className + ".cpp");
        CppParser::Utility::removeFile(headerPath.toString());
        CppParser::Utility::removeFile(sourcePath.toString());
        throw;
    }
}

} // namespace

std::map<std::string, Service>& ServiceRegistry::services()
{
    static std::map<std::string, Service> registry;
    return registry;
}

void ServiceRegistry::add(const std::string& className, const Service& service)
{
    if (!services().emplace(className, service).second)
        throw ExistsException(className);
}

bool ServiceRegistry::contains(const std::string& className)
{
    return services().count(className) != 0;
}

DeviceCompilerApp::DeviceCompilerApp()
    : _helpRequested(false), _generateInterface(false), _generateImplementation(false), _plinthService(false)
{
    useUnixOptionStyle(true);
}

DeviceCompilerApp::~DeviceCompilerApp() = default;

void DeviceCompilerApp::initialize(Kivo::Util::Application& self)
{
    loadConfiguration();
    Kivo::Util::Application::initialize(self);
}

void DeviceCompilerApp::uninitialize()
{
    Kivo::Util::Application::uninitialize();
}

void DeviceCompilerApp::reinitialize(Kivo::Util::Application& self)
{
    Kivo::Util::Application::reinitialize(self);
}

void DeviceCompilerApp::defineOptions(Kivo::Util::OptionSet& options)
{
    using Kivo::Util::Option;
    using Callback = Kivo::Util::OptionCallback<DeviceCompilerApp>;
    Kivo::Util::Application::defineOptions(options);
    options.addOption(Option("help", "h", "Display help information on command line arguments.")
                          .required(false)
                          .repeatable(false)
                          .callback(Callback(this, &DeviceCompilerApp::handleHelp)));
    options.addOption(Option("interface", "i", "Generate service interface class.")
                          .required(false)
                          .repeatable(true)
                          .callback(Callback(this, &DeviceCompilerApp::handleInterface)));
    options.addOption(Option("implementation", "m", "Generate service implementation class.")
                          .required(false)
                          .repeatable(true)
                          .callback(Callback(this, &DeviceCompilerApp::handleImplementation)));
    options.addOption(
        Option("plinth", "p",
               "Refused: its interface classes would derive from Kivo::Plinth::Service, which no library "
               "provides.")
            .required(false)
            .repeatable(true)
            .callback(Callback(this, &DeviceCompilerApp::handlePlinth)));
    options.addOption(
        Option("define", "D",
               "Define a configuration property. A configuration property defined with this option "
               "can be referenced in the configuration file, using the following syntax: ${<name>}.")
            .required(false)
            .repeatable(true)
            .argument("<name>=<value>")
            .callback(Callback(this, &DeviceCompilerApp::handleDefine)));
}

void DeviceCompilerApp::handleHelp(const std::string&, const std::string&)
{
    _helpRequested = true;
    endOptionProcessing();
}

void DeviceCompilerApp::handleInterface(const std::string&, const std::string&)
{
    _generateInterface = true;
}

void DeviceCompilerApp::handleImplementation(const std::string&, const std::string&)
{
    _generateImplementation = true;
}

void DeviceCompilerApp::handlePlinth(const std::string&, const std::string&)
{
    // Its interface classes would derive from Kivo::Plinth::Service, which
    // no library of this project provides: output that cannot compile is
    // refused before anything is written.
    throw Kivo::NotImplementedException(
        "option plinth: Kivo::Plinth::Service, the base class it names, is not provided");
}

void DeviceCompilerApp::handleDefine(const std::string&, const std::string& value)
{
    defineProperty(value);
}

void DeviceCompilerApp::defineProperty(const std::string& def)
{
    std::string::size_type pos = def.find('=');
    if (pos == std::string::npos)
        config().setString(def, "");
    else
        config().setString(def.substr(0, pos), def.substr(pos + 1));
}

void DeviceCompilerApp::displayHelp()
{
    Kivo::Util::HelpFormatter help(options());
    help.setCommand(config().getString("application.baseName", "devicecompiler"));
    help.setUsage("[<option> ...] <file> ...");
    help.setHeader("\nKivo Device Compiler\n"
                   "Copyright (c) the Kivo developers. All rights reserved.\n\n"
                   "Parses UPnP service descriptions and creates C++ classes annotated with remote-object "
                   "attributes for the remote-object code generator.\n\n"
                   "The following command line options are supported:");
    help.setFooter("For more information, see the Kivo documentation.");
    help.setUnixStyle(true);
    help.setIndent(8);
    help.format(std::cout);
}

int DeviceCompilerApp::main(const std::vector<std::string>& args)
{
    if (_helpRequested || args.empty())
    {
        displayHelp();
        return EXIT_OK;
    }
    if (!_generateInterface && !_generateImplementation)
        _generateInterface = true;
    for (const std::string& path : args)
        loadConfiguration(path, 0);
    generate();
    return EXIT_OK;
}

bool DeviceCompilerApp::openFiles(const Kivo::Path& includeDir, const Kivo::Path& srcDir,
                                  const std::string& className, bool overwrite, std::ofstream& header,
                                  std::ofstream& source)
{
    Kivo::Path headerPath(includeDir);
    headerPath.makeDirectory();
    headerPath.setBaseName(className);
    headerPath.setExtension("h");
    Kivo::Path sourcePath(srcDir);
    sourcePath.makeDirectory();
    sourcePath.setBaseName(className);
    sourcePath.setExtension("cpp");
    const std::string headerName = headerPath.toString();
    const std::string sourceName = sourcePath.toString();
    // Both are checked before anything is created, so a refused pair
    // leaves no new file behind.
    if (!overwrite && (Kivo::File(headerName).exists() || Kivo::File(sourceName).exists()))
        return false;

    header.open(headerName, std::ios::out | std::ios::trunc);
    if (!header.is_open())
        throw FileException("Failed to create file " + headerName +
                            ". Please make sure the file is writable.");
    source.open(sourceName, std::ios::out | std::ios::trunc);
    if (!source.is_open())
    {
        header.close();
        CppParser::Utility::removeFile(headerName);
        throw FileException("Failed to create file " + sourceName +
                            ". Please make sure the file is writable.");
    }
    return true;
}

void DeviceCompilerApp::generate()
{
    Output out;
    out.nameSpace = config().getString(OUTPUT + "namespace");
    out.includeDir = Kivo::Path(config().getString(OUTPUT + "include"));
    out.includeDir.makeDirectory();
    out.srcDir = Kivo::Path(config().getString(OUTPUT + "src"));
    out.srcDir.makeDirectory();
    out.eventSuffix = config().getString(OUTPUT + "eventSuffix", "Changed");
    Kivo::File(out.includeDir).createDirectories();
    Kivo::File(out.srcDir).createDirectories();
    out.library = config().getString(OUTPUT + "library", "");
    out.copyright = config().getString(OUTPUT + "copyright", "");

    for (int i = 0;; ++i)
    {
        const std::string key = SERVICE + std::to_string(i) + "]";
        std::vector<std::string> subKeys;
        config().keys(key, subKeys);
        if (!config().hasProperty(key) && subKeys.empty())
            break;
        const std::string className = config().getString(key + ".class");
        const std::string alwaysInclude = config().getString(OUTPUT + "alwaysInclude", "");
        const URN serviceType(config().getString(key + ".type"));
        const std::string description = config().getString(key + ".description");
        const std::string eventSuffix = config().getString(key + ".eventSuffix", out.eventSuffix);
        const std::string implClass = config().getString(key + ".implClass", className + "Impl");

        const Service service = ServiceContentHandler::parseFile(description);
        ServiceRegistry::add(className, service);

        if (_generateInterface)
        {
            std::ofstream header, source;
            openFiles(out.includeDir, out.srcDir, className, true, header, source);
            writeClass(out, alwaysInclude, header, source, className,
                       [&](CodeGeneration::CppGenerator& gen)
                       {
                           ServiceInterfaceCodeGen(gen, out.includeDir.toString(), _plinthService,
                                                   eventSuffix)
                               .generate(service, className, serviceType);
                       });
        }
        if (_generateImplementation && !implClass.empty())
        {
            std::ofstream header, source;
            if (openFiles(out.includeDir, out.srcDir, implClass, false, header, source))
            {
                writeClass(out, alwaysInclude, header, source, implClass,
                           [&](CodeGeneration::CppGenerator& gen)
                           {
                               ServiceImplCodeGen(gen, out.includeDir.toString())
                                   .generate(service, implClass, out.nameSpace + "::" + className);
                           });
            }
        }
    }
}

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo
