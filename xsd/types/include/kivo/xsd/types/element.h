#ifndef KIVO_XSD_TYPES_ELEMENT_H
#define KIVO_XSD_TYPES_ELEMENT_H

#include "kivo/xsd/types/ordercontent.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

class Type;

// An element declaration, a particle of a content model. Its occurrence
// range belongs to the particle itself, also for a reference.
class Element : public OrderContent
{
public:
    Element();
    Element(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    // An iterator that accepts this element's name within its range.
    OrderIterator iterator() const override;

    virtual bool getAbstract() const = 0;
    virtual void setAbstract(bool value) = 0;
    // Sets the restriction, extension and substitution block flags.
    virtual void setBlockAll(bool value) = 0;
    virtual bool getBlockRestriction() const = 0;
    virtual void setBlockRestriction(bool value) = 0;
    virtual bool getBlockExtension() const = 0;
    virtual void setBlockExtension(bool value) = 0;
    virtual bool getBlockSubstitution() const = 0;
    virtual void setBlockSubstitution(bool value) = 0;
    virtual const std::string& getDefault() const = 0;
    virtual void setDefault(const std::string& value) = 0;
    virtual bool hasDefault() const = 0;
    // Sets the restriction and extension final flags.
    virtual void setFinalAll(bool value) = 0;
    virtual bool getFinalRestriction() const = 0;
    virtual void setFinalRestriction(bool value) = 0;
    virtual bool getFinalExtension() const = 0;
    virtual void setFinalExtension(bool value) = 0;
    virtual const std::string& getFixed() const = 0;
    virtual void setFixed(const std::string& value) = 0;
    virtual bool hasFixed() const = 0;
    virtual bool getQualified() const = 0;
    virtual void setQualified(bool value) = 0;
    virtual const std::string& name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual bool getNillable() const = 0;
    virtual void setNillable(bool value) = 0;
    virtual const QName& getSubstitutionGroup() const = 0;
    virtual void setSubstitutionGroup(const QName& value) = 0;
    virtual bool hasSubstitutionGroup() const = 0;
    // The element's type; answers after fixup().
    virtual const Type& type() const = 0;
    virtual const std::string& nameSpace() const = 0;

protected:
    ~Element() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
