#ifndef KIVO_NET_TESTS_FIELDPAIRS_H
#define KIVO_NET_TESTS_FIELDPAIRS_H

#include "kivo/net/namevaluecollection.h"

#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Test
{

// The entries of a collection in iteration order, for comparing with a table.
using FieldPairs = std::vector<std::pair<std::string, std::string>>;

inline FieldPairs pairsOf(const Net::NameValueCollection& nvc)
{
    return FieldPairs(nvc.begin(), nvc.end());
}

} // namespace Test
} // namespace Kivo

#endif
