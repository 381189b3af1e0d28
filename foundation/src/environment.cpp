/*
 * Gives access to environment variables and to facts about the host, forwarding nearly all the
 * work to EnvironmentImpl. What is added here is a fallback value for missing variables and the
 * text form of the node id.
 */
#include "kivo/environment.h"

#include "environment_posix.h"
#include "hexdigits.h"
#include "kivo/exception.h"

namespace Kivo
{

std::string Environment::get(const std::string& name)
{
    return EnvironmentImpl::getImpl(name);
}

std::string Environment::get(const std::string& name, const std::string& defaultValue)
{
    // A single lookup decides the result; calling has() first would let another thread change the
    // variable in between. A variable set to an empty string is returned as empty, not replaced by
    // the default.
    try
    {
        return EnvironmentImpl::getImpl(name);
    }
    catch (const NotFoundException&)
    {
        return defaultValue;
    }
}

bool Environment::has(const std::string& name)
{
    return EnvironmentImpl::hasImpl(name);
}

void Environment::set(const std::string& name, const std::string& value)
{
    EnvironmentImpl::setImpl(name, value);
}

std::string Environment::osName()
{
    return EnvironmentImpl::osNameImpl();
}

std::string Environment::osDisplayName()
{
    return EnvironmentImpl::osDisplayNameImpl();
}

std::string Environment::osVersion()
{
    return EnvironmentImpl::osVersionImpl();
}

std::string Environment::osArchitecture()
{
    return EnvironmentImpl::osArchitectureImpl();
}

std::string Environment::nodeName()
{
    return EnvironmentImpl::nodeNameImpl();
}

void Environment::nodeId(NodeId& id)
{
    EnvironmentImpl::nodeIdImpl(id);
}

std::string Environment::nodeId()
{
    NodeId id;
    nodeId(id);
    std::string result;
    // Six bytes make twelve hex digits and five colons, 17 characters in all.
    result.reserve(17);
    for (int i = 0; i < 6; ++i)
    {
        if (i > 0)
            result += ':';
        HexDigits::appendByte(result, id[i]);
    }
    return result;
}

unsigned Environment::processorCount()
{
    return EnvironmentImpl::processorCountImpl();
}

UInt32 Environment::releaseNumber()
{
    return 0x01040601;
}

} // namespace Kivo
