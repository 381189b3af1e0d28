#include "kivo/util/mapconfiguration.h"

#include <set>

namespace Kivo
{
namespace Util
{

namespace
{

std::string childPrefix(const std::string& key)
{
    return key.empty() ? std::string() : key + '.';
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

MapConfiguration::MapConfiguration() = default;

MapConfiguration::~MapConfiguration() = default;

void MapConfiguration::clear()
{
    _map.clear();
}

void MapConfiguration::copyTo(AbstractConfiguration& config)
{
    for (const auto& entry : _map)
        config.setString(entry.first, entry.second);
}

bool MapConfiguration::getRaw(const std::string& key, std::string& value) const
{
    StringMap::const_iterator it = _map.find(key);
    if (it == _map.end())
        return false;
    value = it->second;
    return true;
}

void MapConfiguration::setRaw(const std::string& key, const std::string& value)
{
    _map[key] = value;
}

void MapConfiguration::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    const std::string prefix = childPrefix(key);
    std::set<std::string> seen;
    // Keys under the prefix are contiguous in byte-wise order; the names
    // they yield need not be ("a.b", "a.b!", "a.b.c").
    for (StringMap::const_iterator it = _map.lower_bound(prefix);
         it != _map.end() && startsWith(it->first, prefix); ++it)
    {
        std::string name =
            it->first.substr(prefix.size(), it->first.find('.', prefix.size()) - prefix.size());
        if (seen.insert(name).second)
            range.push_back(name);
    }
}

void MapConfiguration::removeRaw(const std::string& key)
{
    const std::string prefix = childPrefix(key);
    _map.erase(key);
    StringMap::iterator it = _map.lower_bound(prefix);
    while (it != _map.end() && startsWith(it->first, prefix))
        it = _map.erase(it);
}

} // namespace Util
} // namespace Kivo
