#ifndef KIVO_UTIL_MAPCONFIGURATION_H
#define KIVO_UTIL_MAPCONFIGURATION_H

#include "kivo/util/abstractconfiguration.h"

#include <map>

namespace Kivo
{
namespace Util
{

// A configuration held in memory: keys are case-sensitive and kept in
// byte-wise order. The application's writeable layer is one of these.
class MapConfiguration : public AbstractConfiguration
{
public:
    using StringMap = std::map<std::string, std::string>;
    using Iterator = StringMap::const_iterator;

    MapConfiguration();

    // Removes every entry; fires no events.
    void clear();

    // Sets every entry on config with setString, in key order.
    void copyTo(AbstractConfiguration& config);

    Iterator begin() const { return _map.begin(); }
    Iterator end() const { return _map.end(); }

protected:
    ~MapConfiguration() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    // Erases the key and every key below it; a missing key is no error.
    void removeRaw(const std::string& key) override;

private:
    StringMap _map;
};

} // namespace Util
} // namespace Kivo

#endif
