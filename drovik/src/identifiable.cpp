/*
 * Holds an object's identifier and its URI.
 */
#include "kivo/drovik/identifiable.h"

namespace Kivo
{
namespace Drovik
{

Identifiable::Identifiable(const std::string& oid) : _objectId(oid) {}

Identifiable::~Identifiable() = default;

void Identifiable::drovik__setURI(const Kivo::URI& uri)
{
    std::string text = uri.toString();
    // Drops a single slash: "a/b/" becomes "a/b", but "a/b//" becomes "a/b/".
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    _uri = Kivo::URI(text);
}

} // namespace Drovik
} // namespace Kivo
