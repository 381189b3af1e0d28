/*
 * Gives each namespace string a number and keeps a map in either direction, in one instance shared
 * by the whole process. set registers a namespace and returns its map position, which QName
 * stores, so entries have to stay in place.
 */
#include "kivo/xsd/types/namespacemanager.h"

#include "kivo/bugcheck.h"
#include "kivo/scopedlock.h"
#include "kivo/singletonholder.h"

namespace Kivo {
namespace XSD {
namespace Types {

NamespaceManager::NamespaceManager() : _nextId(0) {}

NamespaceManager::~NamespaceManager() {}

NamespaceManager& NamespaceManager::instance()
{
    static Kivo::SingletonHolder<NamespaceManager> holder;
    return *holder.get();
}

NamespaceManager::Position NamespaceManager::set(const std::string& ns)
{
    // Held over the search and both inserts, so two threads adding the same namespace end up with
    // one number.
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    Position it = _namespaceToId.find(ns);
    if (it != _namespaceToId.end())
        return it;
    // Numbers count up from 0: the first namespace gets 0, a second one 1, and repeating the first
    // returns its old entry.
    unsigned id = _nextId++;
    _idToNamespace[id] = ns;
    return _namespaceToId.insert(std::make_pair(ns, id)).first;
}

NamespaceManager::Position NamespaceManager::get(const std::string& ns) const
{
    return _namespaceToId.find(ns);
}

NamespaceManager::Position NamespaceManager::end() const
{
    return _namespaceToId.end();
}

bool NamespaceManager::hasNamespace(const std::string& ns) const
{
    return _namespaceToId.find(ns) != _namespaceToId.end();
}

bool NamespaceManager::hasNamespace(unsigned id) const
{
    return _idToNamespace.find(id) != _idToNamespace.end();
}

unsigned NamespaceManager::getId(const std::string& ns) const
{
    // An unknown namespace asserts; get() answers end() instead.
    KIVO_ASSERT(hasNamespace(ns));
    return _namespaceToId.find(ns)->second;
}

const std::string& NamespaceManager::getNamespace(unsigned id) const
{
    KIVO_ASSERT(hasNamespace(id));
    return _idToNamespace.find(id)->second;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
