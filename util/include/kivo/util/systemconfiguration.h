#ifndef KIVO_UTIL_SYSTEMCONFIGURATION_H
#define KIVO_UTIL_SYSTEMCONFIGURATION_H

#include "kivo/util/abstractconfiguration.h"

namespace Kivo
{
namespace Util
{

// Read-only facts of the running system under "system.": osName,
// osVersion, osArchitecture, nodeName, nodeId, currentDir, homeDir, tempDir
// (directories end with "/"), dateTime (UTC, ISO 8601), pid, and
// "system.env.<name>" for every set environment variable. Values are
// computed on every read. Environment variables are not listed.
class SystemConfiguration : public AbstractConfiguration
{
public:
    SystemConfiguration();

protected:
    ~SystemConfiguration() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    // Throws InvalidAccessException.
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    // Throws NotImplementedException.
    void removeRaw(const std::string& key) override;
};

} // namespace Util
} // namespace Kivo

#endif
