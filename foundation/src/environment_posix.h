#ifndef KIVO_ENVIRONMENT_POSIX_H
#define KIVO_ENVIRONMENT_POSIX_H

#include "kivo/environment.h"

namespace Kivo
{

// The platform part of Environment: the C library's environment under one
// process-wide lock, uname, gethostname, getifaddrs and sysconf.
class EnvironmentImpl
{
public:
    using NodeId = Environment::NodeId;

    static std::string getImpl(const std::string& name);
    static bool hasImpl(const std::string& name);
    static void setImpl(const std::string& name, const std::string& value);
    static std::string osNameImpl();
    static std::string osDisplayNameImpl();
    static std::string osVersionImpl();
    static std::string osArchitectureImpl();
    static std::string nodeNameImpl();
    static void nodeIdImpl(NodeId& id);
    static unsigned processorCountImpl();
};

} // namespace Kivo

#endif
