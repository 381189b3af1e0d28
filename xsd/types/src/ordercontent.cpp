/*
 * Holds the occurrence bounds of a particle in a content model, exactly once by default.
 */
#include "kivo/xsd/types/ordercontent.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/type.h"

namespace Kivo {
namespace XSD {
namespace Types {

const unsigned OrderContent::UNBOUNDED;

OrderContent::OrderContent() : _minOccurs(1), _maxOccurs(1) {}

OrderContent::OrderContent(const std::string& id, unsigned minOccurs, unsigned maxOccurs)
    : _particleId(id), _minOccurs(minOccurs), _maxOccurs(maxOccurs)
{
    // Equal bounds pass, even 0 and 0, while 2 and 1 fails.
    KIVO_ASSERT(_minOccurs <= _maxOccurs);
}

OrderContent::~OrderContent() {}

const std::vector<const Type*>& OrderContent::types() const
{
    // Particles without types of their own share this list.
    return Type::NOPARENTS;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
