#ifndef KIVO_UTIL_KEYTREE_H
#define KIVO_UTIL_KEYTREE_H

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// Listing and removal of the key tree held by an ordered map of full keys
// ("a.b.c"), shared by the configurations that keep one. startsWith(text,
// prefix) must agree with the map's order: the keys it accepts for a
// prefix are then the contiguous run from lower_bound(prefix).
namespace KeyTree
{

// The prefix of the keys below key: key + ".", or nothing for the top.
inline std::string childPrefix(const std::string& key)
{
    return key.empty() ? std::string() : key + '.';
}

// Appends the names of the direct sub-keys of key, each once, in the order
// of the first full key that yields it.
template <class Map, class StartsWith>
void listNames(const Map& map, const std::string& key, std::vector<std::string>& range, StartsWith startsWith)
{
    const std::string prefix = childPrefix(key);
    // The names need not come in one run each: "a.b", "a.b!", "a.b.c".
    std::set<std::string> seen;
    for (auto it = map.lower_bound(prefix); it != map.end() && startsWith(it->first, prefix); ++it)
    {
        std::string name =
            it->first.substr(prefix.size(), it->first.find('.', prefix.size()) - prefix.size());
        if (seen.insert(name).second)
            range.push_back(name);
    }
}

// Erases key and every key below it; the empty key erases everything.
template <class Map, class StartsWith>
void eraseSubtree(Map& map, const std::string& key, StartsWith startsWith)
{
    map.erase(key);
    const std::string prefix = childPrefix(key);
    auto it = map.lower_bound(prefix);
    while (it != map.end() && startsWith(it->first, prefix))
        it = map.erase(it);
}

} // namespace KeyTree
} // namespace Util
} // namespace Kivo

#endif
