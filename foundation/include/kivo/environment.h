#ifndef KIVO_ENVIRONMENT_H
#define KIVO_ENVIRONMENT_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

// The process's environment variables and facts about the host: operating
// system, computer name, network node address and processor count. Every
// call asks the system again. Reading and setting variables are serialised
// by one process-wide lock.
class Environment
{
public:
    // A hardware (MAC) address.
    using NodeId = unsigned char[6];

    // Throws NotFoundException with the name as message when it is not set.
    static std::string get(const std::string& name);
    static std::string get(const std::string& name, const std::string& defaultValue);
    static bool has(const std::string& name);
    // Throws SystemException "cannot set environment variable: <name>".
    static void set(const std::string& name, const std::string& value);

    // The kernel's name, such as "Linux".
    static std::string osName();
    // A name for display; the kernel's name on this platform.
    static std::string osDisplayName();
    // The kernel's release.
    static std::string osVersion();
    // The machine's hardware name, such as "x86_64".
    static std::string osArchitecture();
    // The host name; throws SystemException "Cannot get computer name".
    static std::string nodeName();
    // The address of the first Ethernet adapter, or six zero bytes. Never
    // throws.
    static void nodeId(NodeId& id);
    // The same address as "xx:xx:xx:xx:xx:xx", lower case.
    static std::string nodeId();
    // The number of processors online, at least 1.
    static unsigned processorCount();

    // The library's release: major, minor, revision, patch, one byte each.
    static UInt32 releaseNumber();
};

} // namespace Kivo

#endif
