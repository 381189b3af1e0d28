/*
 * Answers configuration lookups with values computed at the moment of the call from the
 * environment, the process and the clock, so nothing is cached here. A lookup goes by prefix
 * either to an environment variable or to a table of functions. The same table feeds the
 * enumeration, so a new row becomes both readable and listed. Changing or removing a key throws.
 */
#include "kivo/util/systemconfiguration.h"

#include "kivo/datetime.h"
#include "kivo/datetimeformatter.h"
#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/path.h"
#include "kivo/process.h"

#include <cctype>

namespace Kivo
{
namespace Util
{

namespace
{

const std::string SYSTEM_PREFIX("system.");
const std::string ENV_PREFIX("system.env.");

std::string nodeId()
{
    try
    {
        Environment::NodeId id;
        Environment::nodeId(id);
        std::string text;
        // Two digits per byte keep leading zeros, so the text has the same length for every id.
        for (unsigned char byte : id)
            NumberFormatter::appendHex(text, static_cast<unsigned>(byte), 2);
        // std::tolower is defined only for unsigned char values and EOF, hence the cast before the
        // call.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    catch (...)
    {
        // The node id is informational; a host without a usable adapter
        // still gets a well-formed value.
        return "000000000000";
    }
}

struct SystemKey
{
    const char* name;
    std::string (*value)();
};

// The keys under "system." in the order they are listed.
const SystemKey SYSTEM_KEYS[] = {
    {"osName", &Environment::osName},
    {"osVersion", &Environment::osVersion},
    {"osArchitecture", &Environment::osArchitecture},
    {"nodeName", &Environment::nodeName},
    {"nodeId", &nodeId},
    {"currentDir", &Path::current},
    {"homeDir", &Path::home},
    {"tempDir", &Path::temp},
    {"dateTime",
     [] { return DateTimeFormatter::format(DateTime(), "%Y-%m-%dT%H:%M:%S%z", DateTimeFormatter::UTC); }},
    {"pid", [] { return NumberFormatter::format(static_cast<Int64>(Process::id())); }},
};

} // namespace

SystemConfiguration::SystemConfiguration() = default;

SystemConfiguration::~SystemConfiguration() = default;

bool SystemConfiguration::getRaw(const std::string& key, std::string& value) const
{
    // Must come before the shorter prefix, which these keys also start with: "system.env.PATH"
    // would otherwise be sought in the table as "env.PATH" and not be found.
    if (key.compare(0, ENV_PREFIX.size(), ENV_PREFIX) == 0)
    {
        const std::string name = key.substr(ENV_PREFIX.size());
        // An unset variable is reported as a missing key, with value left untouched.
        if (!Environment::has(name))
            return false;
        value = Environment::get(name);
        return true;
    }
    if (key.compare(0, SYSTEM_PREFIX.size(), SYSTEM_PREFIX) != 0)
        return false;
    for (const SystemKey& entry : SYSTEM_KEYS)
    {
        // Compares the whole rest of the key, case-sensitively, so "system.pidx" does not match
        // "pid".
        if (key.compare(SYSTEM_PREFIX.size(), std::string::npos, entry.name) == 0)
        {
            value = entry.value();
            return true;
        }
    }
    return false;
}

void SystemConfiguration::setRaw(const std::string& key, const std::string&)
{
    throw InvalidAccessException("Attempt to modify a system property", key);
}

// Appends to range without clearing it. Environment variables are not listed: "system.env" adds
// nothing, though its keys can be read.
void SystemConfiguration::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    if (key.empty())
    {
        range.push_back("system");
    }
    else if (key == "system")
    {
        for (const SystemKey& entry : SYSTEM_KEYS)
            range.push_back(entry.name);
        range.push_back("env");
    }
}

void SystemConfiguration::removeRaw(const std::string&)
{
    throw NotImplementedException("Removing a key in a SystemConfiguration");
}

} // namespace Util
} // namespace Kivo
