#ifndef KIVO_FASTINFOSET_TABLESTRINGS_H
#define KIVO_FASTINFOSET_TABLESTRINGS_H

// How the Fast Infoset writer's parts compare a string with a vocabulary
// table's entry in place, without a library call for the short ones.

#include "kivo/fastinfoset/hashvocabulary.h"

#include <cstddef>
#include <string>

namespace Kivo
{
namespace FastInfoset
{
namespace TableStrings
{

// Whether the table string at p (null for none) equals the length octets at
// data; inline, as names are compared by three of these each.
[[gnu::always_inline]] inline bool sameText(const std::string* p, const char* data, std::size_t length)
{
    return p && p->size() == length && (length == 0 || sameOctets(p->data(), data, length));
}

// Whether the table string at p (null for none) equals value.
[[gnu::always_inline]] inline bool sameString(const std::string* p, const std::string& value)
{
    return sameText(p, value.data(), value.size());
}

// The place of the first ':' in a qualified name, or npos; inline, as
// names are short and a library search is a call.
inline std::size_t colonIn(const std::string& qname)
{
    const char* p = qname.data();
    for (std::size_t i = 0, n = qname.size(); i < n; ++i)
    {
        if (p[i] == ':')
            return i;
    }
    return std::string::npos;
}

} // namespace TableStrings
} // namespace FastInfoset
} // namespace Kivo

#endif
