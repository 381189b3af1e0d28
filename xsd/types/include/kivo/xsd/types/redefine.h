#ifndef KIVO_XSD_TYPES_REDEFINE_H
#define KIVO_XSD_TYPES_REDEFINE_H

namespace Kivo {
namespace XSD {
namespace Types {

// Placeholder for xs:redefine. The reader creates none: a redefinition is
// merged into the redefining schema, beside the original it replaces.
class Redefine
{
public:
    Redefine() = default;
    Redefine(const Redefine&) = default;
    Redefine& operator=(const Redefine&) = default;
    virtual ~Redefine() = default;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
