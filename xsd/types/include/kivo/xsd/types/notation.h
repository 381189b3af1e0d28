/*
 * Carries a notation's name with its public and system identifiers, all fixed at construction
 * since there are no setters, and accepts visitors.
 */
#ifndef KIVO_XSD_TYPES_NOTATION_H
#define KIVO_XSD_TYPES_NOTATION_H

#include "kivo/xsd/types/annotatedobject.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A notation declaration; it refers to nothing.
class Notation : public AnnotatedObject
{
public:
    // All four parameters are strings, so swapped arguments still compile; keep the order id,
    // name, public, system.
    Notation(const std::string& id, const std::string& name, const std::string& publicId,
             const std::string& systemId);

    const std::string& name() const { return _name; }
    const std::string& getPublic() const { return _public; }
    const std::string& getSystem() const { return _system; }

    void accept(Visitor& visitor) const override;

protected:
    ~Notation() override;

private:
    std::string _name;
    std::string _public;
    std::string _system;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
