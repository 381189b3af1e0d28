#ifndef KIVO_FASTINFOSET_QUALIFIEDNAMEENTRY_H
#define KIVO_FASTINFOSET_QUALIFIEDNAMEENTRY_H

#include "kivo/types.h"

namespace Kivo
{
namespace FastInfoset
{

// One name surrogate: the prefix, namespace-name and local-name indexes of
// a qualified name (0 for an absent prefix or namespace).
struct QualifiedNameEntry
{
    QualifiedNameEntry() : prefixId(0), namespaceId(0), localNameId(0) {}
    QualifiedNameEntry(UInt32 prefix, UInt32 ns, UInt32 localName)
        : prefixId(prefix), namespaceId(ns), localNameId(localName)
    {
    }

    bool operator==(const QualifiedNameEntry& other) const
    {
        return prefixId == other.prefixId && namespaceId == other.namespaceId &&
               localNameId == other.localNameId;
    }
    bool operator!=(const QualifiedNameEntry& other) const { return !(*this == other); }
    bool operator<(const QualifiedNameEntry& other) const
    {
        if (prefixId != other.prefixId)
            return prefixId < other.prefixId;
        if (namespaceId != other.namespaceId)
            return namespaceId < other.namespaceId;
        return localNameId < other.localNameId;
    }

    UInt32 prefixId;
    UInt32 namespaceId;
    UInt32 localNameId;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
