#include "kivo/net/namevaluecollection.h"

#include "kivo/exception.h"

#include <vector>

namespace Kivo
{
namespace Net
{

namespace
{

using Node = NameValueCollection::HeaderMap::node_type;

// The nodes of entries removed on this thread, kept (up to a bound) for the
// entries added next: a server makes and drops a few collections a request,
// and so adds the same few names again and again. A node comes with the
// storage of its strings, which its new name and value reuse; a node whose
// strings hold more than a header line's worth is freed instead, so that a
// large form field or cookie does not stay with the thread.
class NodeCache
{
public:
    static constexpr std::size_t MAX_NODES = 64;
    static constexpr std::size_t MAX_KEPT_CAPACITY = 512;

    static bool worthKeeping(const Node& node)
    {
        return node.key().capacity() + node.mapped().capacity() <= MAX_KEPT_CAPACITY;
    }

    NodeCache() { _nodes.reserve(MAX_NODES); }
    ~NodeCache() { gone() = true; }

    // The thread's cache; null while its thread ends, once it is gone.
    static NodeCache* get()
    {
        if (gone())
            return nullptr;
        thread_local NodeCache cache;
        return &cache;
    }

    bool full() const { return _nodes.size() == MAX_NODES; }
    void put(Node&& node) { _nodes.push_back(std::move(node)); }

    // A node holding name and value, taken from the cache when it has one.
    static Node make(const std::string& name, const std::string& value)
    {
        NodeCache* pCache = get();
        if (!pCache || pCache->_nodes.empty())
            return Node();
        Node node = std::move(pCache->_nodes.back());
        pCache->_nodes.pop_back();
        node.key() = name;
        node.mapped() = value;
        return node;
    }

private:
    static bool& gone()
    {
        thread_local bool isGone = false;
        return isGone;
    }

    std::vector<Node> _nodes;
};

// Moves the entries' nodes into the thread's cache while it has room, and
// deletes the rest.
void recycle(NameValueCollection::HeaderMap& map)
{
    NodeCache* pCache = NodeCache::get();
    while (pCache && !map.empty() && !pCache->full())
    {
        Node node = map.extract(map.begin());
        if (NodeCache::worthKeeping(node))
            pCache->put(std::move(node));
    }
    map.clear();
}

} // namespace

NameValueCollection::NameValueCollection() = default;

NameValueCollection::NameValueCollection(const NameValueCollection& nvc) = default;

NameValueCollection::~NameValueCollection()
{
    recycle(_map);
}

NameValueCollection& NameValueCollection::operator=(const NameValueCollection& nvc)
{
    if (&nvc != this)
        _map = nvc._map;
    return *this;
}

void NameValueCollection::swap(NameValueCollection& nvc)
{
    _map.swap(nvc._map);
}

const std::string& NameValueCollection::operator[](const std::string& name) const
{
    return get(name);
}

const std::string& NameValueCollection::get(const std::string& name) const
{
    ConstIterator it = find(name);
    if (it == _map.end())
        throw NotFoundException(name);
    return it->second;
}

const std::string& NameValueCollection::get(const std::string& name, const std::string& defaultValue) const
{
    ConstIterator it = find(name);
    return it == _map.end() ? defaultValue : it->second;
}

void NameValueCollection::set(const std::string& name, const std::string& value)
{
    // lower_bound, not find: the first of several equal names is the earliest added.
    Iterator it = _map.lower_bound(name);
    if (it != _map.end() && !_map.key_comp()(name, it->first))
        it->second = value;
    else if (Node node = NodeCache::make(name, value))
        _map.insert(it, std::move(node));
    else
        _map.emplace_hint(it, name, value);
}

void NameValueCollection::add(const std::string& name, const std::string& value)
{
    // A multimap inserts behind the equal keys already present.
    if (Node node = NodeCache::make(name, value))
        _map.insert(std::move(node));
    else
        _map.emplace(name, value);
}

bool NameValueCollection::has(const std::string& name) const
{
    return _map.find(name) != _map.end();
}

NameValueCollection::ConstIterator NameValueCollection::find(const std::string& name) const
{
    ConstIterator it = _map.lower_bound(name);
    // The first not ordered before name is equal to it unless name comes first.
    return (it != _map.end() && !_map.key_comp()(name, it->first)) ? it : _map.end();
}

NameValueCollection::ConstIterator NameValueCollection::begin() const
{
    return _map.begin();
}

NameValueCollection::ConstIterator NameValueCollection::end() const
{
    return _map.end();
}

bool NameValueCollection::empty() const
{
    return _map.empty();
}

std::size_t NameValueCollection::size() const
{
    return _map.size();
}

void NameValueCollection::erase(const std::string& name)
{
    _map.erase(name);
}

void NameValueCollection::clear()
{
    recycle(_map);
}

} // namespace Net
} // namespace Kivo
