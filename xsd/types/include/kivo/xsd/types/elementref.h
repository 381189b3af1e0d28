#ifndef KIVO_XSD_TYPES_ELEMENTREF_H
#define KIVO_XSD_TYPES_ELEMENTREF_H

#include "kivo/xsd/types/element.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A reference to a global element. Its getters answer with the target's
// values (and assert that it is resolved), except nameSpace(), which is the
// reference's; its setters are ignored. Its occurrence range is its own.
class ElementRef : public Element
{
public:
    explicit ElementRef(const QName& reference);
    ElementRef(const std::string& id, unsigned minOccurs, unsigned maxOccurs, const QName& reference);

    const QName& reference() const { return _reference; }
    // The resolved element, or null before fixup().
    const Element* target() const { return _pTarget; }
    // Ignored: the type is the target's.
    void setType(const Type& type);

    bool getAbstract() const override;
    void setAbstract(bool value) override;
    void setBlockAll(bool value) override;
    bool getBlockRestriction() const override;
    void setBlockRestriction(bool value) override;
    bool getBlockExtension() const override;
    void setBlockExtension(bool value) override;
    bool getBlockSubstitution() const override;
    void setBlockSubstitution(bool value) override;
    const std::string& getDefault() const override;
    void setDefault(const std::string& value) override;
    bool hasDefault() const override;
    void setFinalAll(bool value) override;
    bool getFinalRestriction() const override;
    void setFinalRestriction(bool value) override;
    bool getFinalExtension() const override;
    void setFinalExtension(bool value) override;
    const std::string& getFixed() const override;
    void setFixed(const std::string& value) override;
    bool hasFixed() const override;
    bool getQualified() const override;
    void setQualified(bool value) override;
    const std::string& name() const override;
    void setName(const std::string& value) override;
    bool getNillable() const override;
    void setNillable(bool value) override;
    const QName& getSubstitutionGroup() const override;
    void setSubstitutionGroup(const QName& value) override;
    bool hasSubstitutionGroup() const override;
    const Type& type() const override;
    const std::string& nameSpace() const override;

    void accept(Visitor& visitor) const override;
    // Resolves once; a reference to another reference is rejected.
    void fixup() override;

protected:
    ~ElementRef() override;

private:
    const Element& resolved() const;

    QName _reference;
    const Element* _pTarget;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
