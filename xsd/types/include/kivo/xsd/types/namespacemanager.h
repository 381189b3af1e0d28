#ifndef KIVO_XSD_TYPES_NAMESPACEMANAGER_H
#define KIVO_XSD_TYPES_NAMESPACEMANAGER_H

#include "kivo/mutex.h"
#include "kivo/singletonholder.h"

#include <map>
#include <string>

namespace Kivo {
namespace XSD {
namespace Types {

// The process-wide table that interns namespace URIs and numbers them densely
// from 0 in the order they are first seen. Entries are never removed, so a
// position handed out by set() stays valid for the life of the process and
// comparing two namespaces is comparing two positions.
class NamespaceManager
{
public:
    using Position = std::map<std::string, unsigned>::const_iterator;

    NamespaceManager(const NamespaceManager&) = delete;
    NamespaceManager& operator=(const NamespaceManager&) = delete;

    static NamespaceManager& instance();

    // Registers the URI on first use; returns its entry.
    Position set(const std::string& ns);
    // The entry of a registered URI, or end(); never registers.
    Position get(const std::string& ns) const;
    Position end() const;

    bool hasNamespace(const std::string& ns) const;
    bool hasNamespace(unsigned id) const;
    // Precondition: the URI (id) is registered; asserted.
    unsigned getId(const std::string& ns) const;
    const std::string& getNamespace(unsigned id) const;

private:
    NamespaceManager();
    ~NamespaceManager();

    std::map<unsigned, std::string> _idToNamespace;
    std::map<std::string, unsigned> _namespaceToId;
    unsigned _nextId;
    Kivo::FastMutex _mutex;

    friend class Kivo::SingletonHolder<NamespaceManager>;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
