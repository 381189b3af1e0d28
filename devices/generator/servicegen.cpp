// Writes the C++ class family of UPnP services from their service
// descriptions (SCPD documents), read through the device compiler's reader.
//
//   servicegen [--testkit] [--compare] --namespace <ns> [--type-domain <d>]
//              <description> <output directory>
//
// writes the files that differ from what the directory holds; with
// --compare it exits with 1, naming the file, when the directory holds
// anything else than the description gives; with --testkit it writes the
// service's test kit (testkit/<service>testkit.cpp) instead of its classes.
// The description's file name is the class name ("WANIPConnection.xml",
// "ContentDirectory1.xml"), its trailing digits the version of the service
// type urn:<d>:service:<name>:<version> (d: schemas-upnp-org unless given).
// Names keep the case of the wire; methods and event members get a
// lower-case first letter; the arguments take the data types of their
// related state variables, and the evented ones become events.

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
    std::cerr << "usage: servicegen [--testkit] [--compare] --namespace <ns> [--type-domain <domain>]\n"
                 "                  <description> <output directory>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool testKit = false;
    bool compare = false;
    std::string cppNamespace;
    std::string typeDomain = "schemas-upnp-org";
    while (!args.empty() && args[0].compare(0, 2, "--") == 0)
    {
        const std::string option = args[0];
        args.erase(args.begin());
        if (option == "--testkit")
            testKit = true;
        else if (option == "--compare")
            compare = true;
        else if ((option == "--namespace" || option == "--type-domain") && !args.empty())
        {
            (option == "--namespace" ? cppNamespace : typeDomain) = args[0];
            args.erase(args.begin());
        }
        else
            return usage();
    }
    if (args.size() != 2 || cppNamespace.empty())
        return usage();
    try
    {
        const auto service = Kivo::Devices::ServiceDescription::load(args[0], cppNamespace, typeDomain);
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
