// Writes the C++ class family of UPnP services from their descriptions.
//
//   servicegen <description> <output directory>
//       writes the files that differ from what the directory holds
//   servicegen --compare <description> <output directory>
//       exits with 1, naming the file, when the directory holds anything
//       else than the description gives
//   servicegen --testkit [--compare] <description> <output directory>
//       the same for the service's test kit (testkit/<service>testkit.cpp)
//
// A description is a line-oriented text; "#" starts a comment:
//
//   service WANIPConnection                      class name and type id
//   namespace RUdOV::RouterDevice                C++ namespace (and include path)
//   type urn:schemas-upnp-org:service:WANIPConnection:1
//   enable-events-after getWarnDisconnectDelay   optional: place of drovik__enableEvents
//   event ConnectionStatus string                evented state variable and data type
//   action AddPortMapping                        UPnP action, then its arguments:
//   in NewRemoteHost string                      in-argument (before all out-arguments)
//   out NewInternalPort ui2                      out-argument
//
// Names keep the case of the wire; methods and event members get a
// lower-case first letter. Data types: string, uri, boolean, ui1, ui2,
// ui4, i1, i2, i4, int, r4, float, r8, number, char.

#include "servicedescription.h"
#include "servicewriter.h"
#include "testkitwriter.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{

std::string readFile(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void makeDirectories(const std::string& path)
{
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
    {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create directory " + directory);
    }
}

int usage()
{
    std::cerr << "usage: servicegen [--testkit] [--compare] <description> <output directory>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool testKit = !args.empty() && args[0] == "--testkit";
    if (testKit)
        args.erase(args.begin());
    const bool compare = !args.empty() && args[0] == "--compare";
    if (compare)
        args.erase(args.begin());
    if (args.size() != 2)
        return usage();
    try
    {
        std::ifstream in(args[0]);
        if (!in)
            throw std::runtime_error("cannot open " + args[0]);
        const auto service = Kivo::Devices::ServiceDescription::read(in, args[0]);
        int differences = 0;
        const auto files = testKit ? Kivo::Devices::TestKitWriter(service).files()
                                   : Kivo::Devices::ServiceWriter(service).files();
        for (const auto& file : files)
        {
            const std::string path = args[1] + "/" + file.first;
            bool exists = false;
            if (readFile(path, exists) == file.second && exists)
                continue;
            if (compare)
            {
                std::cerr << "servicegen: " << path << " differs from what " << args[0] << " gives\n";
                ++differences;
                continue;
            }
            makeDirectories(path);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << file.second;
            if (!out.flush())
                throw std::runtime_error("cannot write " + path);
        }
        return differences ? 1 : 0;
    }
    catch (const std::exception& exc)
    {
        std::cerr << "servicegen: " << exc.what() << "\n";
        return 1;
    }
}
