/*
 * Keeps a configuration in an ordered map of full keys to values. Lookups need the exact key,
 * while listing and removal treat the dots in keys as a tree and leave the walk to KeyTree. Case
 * matters throughout.
 */
#include "kivo/util/mapconfiguration.h"

#include "keytree.h"

namespace Kivo
{
namespace Util
{

namespace
{

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare cuts the range to the length of text, so a text shorter than the prefix is simply
    // unequal and does not throw.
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
    // Entries with the same key in config are set to the new value; this loop removes none.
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
    KeyTree::listNames(_map, key, range, startsWith);
}

void MapConfiguration::removeRaw(const std::string& key)
{
    KeyTree::eraseSubtree(_map, key, startsWith);
}

} // namespace Util
} // namespace Kivo
