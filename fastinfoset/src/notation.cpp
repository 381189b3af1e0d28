/*
 * Constructs a notation either with default members or from a name, a public identifier and a
 * system identifier, in that order.
 */
#include "kivo/fastinfoset/notation.h"

namespace Kivo
{
namespace FastInfoset
{

Notation::Notation() = default;

Notation::Notation(const std::string& name, const std::string& publicId, const std::string& systemId)
    : _name(name), _publicId(publicId), _systemId(systemId)
{
}

} // namespace FastInfoset
} // namespace Kivo
