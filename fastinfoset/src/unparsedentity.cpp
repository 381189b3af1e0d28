/*
 * Builds the record of an unparsed entity from its name, public and system identifiers and
 * notation name, each stored as given.
 */
#include "kivo/fastinfoset/unparsedentity.h"

namespace Kivo
{
namespace FastInfoset
{

UnparsedEntity::UnparsedEntity() = default;

UnparsedEntity::UnparsedEntity(const std::string& name, const std::string& publicId,
                               const std::string& systemId, const std::string& notationName)
    : _name(name), _publicId(publicId), _systemId(systemId), _notationName(notationName)
{
}

} // namespace FastInfoset
} // namespace Kivo
