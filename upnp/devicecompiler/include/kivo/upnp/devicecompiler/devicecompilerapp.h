#ifndef KIVO_UPNP_DEVICECOMPILER_DEVICECOMPILERAPP_H
#define KIVO_UPNP_DEVICECOMPILER_DEVICECOMPILERAPP_H

#include "kivo/upnp/devicecompiler/service.h"
#include "kivo/util/application.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
class Path;

namespace UPnP
{
namespace DeviceCompiler
{

// Every service read in this process, by interface class name.
class ServiceRegistry
{
public:
    // ExistsException with the class name when it is taken.
    static void add(const std::string& className, const Service& service);
    static bool contains(const std::string& className);

private:
    static std::map<std::string, Service>& services();
};

// The device compiler: reads the service descriptions its configuration
// names and writes an annotated C++ interface class for each and, on
// request, an implementation skeleton that is never overwritten.
class DeviceCompilerApp : public Kivo::Util::Application
{
public:
    DeviceCompilerApp();

    // Opens className.h in includeDir and className.cpp in srcDir. Without
    // overwrite, returns false and creates nothing when either exists.
    // FileException "Failed to create file <path>. Please make sure the
    // file is writable." when one cannot be created; the header made for
    // it is removed first.
    static bool openFiles(const Kivo::Path& includeDir, const Kivo::Path& srcDir,
                          const std::string& className, bool overwrite, std::ofstream& header,
                          std::ofstream& source);

protected:
    ~DeviceCompilerApp() override;

    void initialize(Kivo::Util::Application& self) override;
    void uninitialize() override;
    void reinitialize(Kivo::Util::Application& self) override;
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

    void handleHelp(const std::string& name, const std::string& value);
    void handleInterface(const std::string& name, const std::string& value);
    void handleImplementation(const std::string& name, const std::string& value);
    void handlePlinth(const std::string& name, const std::string& value);
    void handleDefine(const std::string& name, const std::string& value);
    void defineProperty(const std::string& def);
    void displayHelp();
    void generate();

private:
    bool _helpRequested;
    bool _generateInterface;
    bool _generateImplementation;
    bool _plinthService;
};

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo

#endif
