/*
 * Keeps an element declaration's own properties as plain fields and answers the Element interface
 * from them. A subclass fills them through the long constructor, or starts from the default one
 * and uses the setters; the getters then read the fields directly, with no lookup or resolution.
 * Presence is not stored separately: an empty string or QName::INVALID stands for a property that
 * is not set.
 */
#ifndef KIVO_XSD_TYPES_ABSTRACTELEMENTIMPL_H
#define KIVO_XSD_TYPES_ABSTRACTELEMENTIMPL_H

#include "kivo/xsd/types/element.h"

namespace Kivo {
namespace XSD {
namespace Types {

// Stores the declaration's own properties for the element kinds that have
// them.
class AbstractElementImpl : public Element
{
public:
    AbstractElementImpl();
    // The four adjacent bools and the two adjacent occurrence bounds convert silently, so a
    // swapped argument still compiles; check the order at each call.
    AbstractElementImpl(const std::string& id, unsigned minOccurs, unsigned maxOccurs, bool abstract,
                        bool blockRestriction, bool blockExtension, bool blockSubstitution,
                        const std::string& defaultValue, bool finalRestriction, bool finalExtension,
                        const std::string& fixed, bool qualified, const std::string& name,
                        const std::string& nameSpace, bool nillable, const QName& substitutionGroup);

    bool getAbstract() const override { return _abstract; }
    void setAbstract(bool value) override { _abstract = value; }
    // This class has no field for "all"; the block state it stores is the three separate flags
    // below.
    void setBlockAll(bool value) override;
    bool getBlockRestriction() const override { return _blockRestriction; }
    void setBlockRestriction(bool value) override { _blockRestriction = value; }
    bool getBlockExtension() const override { return _blockExtension; }
    void setBlockExtension(bool value) override { _blockExtension = value; }
    bool getBlockSubstitution() const override { return _blockSubstitution; }
    void setBlockSubstitution(bool value) override { _blockSubstitution = value; }
    const std::string& getDefault() const override { return _default; }
    void setDefault(const std::string& value) override { _default = value; }
    // Presence is derived from the text, so setDefault("") makes this false, while setDefault("0")
    // makes it true.
    bool hasDefault() const override { return !_default.empty(); }
    void setFinalAll(bool value) override;
    bool getFinalRestriction() const override { return _finalRestriction; }
    void setFinalRestriction(bool value) override { _finalRestriction = value; }
    bool getFinalExtension() const override { return _finalExtension; }
    void setFinalExtension(bool value) override { _finalExtension = value; }
    const std::string& getFixed() const override { return _fixed; }
    void setFixed(const std::string& value) override { _fixed = value; }
    // Follows the same rule as hasDefault(): an empty fixed value counts as none. The two are
    // tested independently, so both can be true at once.
    bool hasFixed() const override { return !_fixed.empty(); }
    bool getQualified() const override { return _qualified; }
    void setQualified(bool value) override { _qualified = value; }
    const std::string& name() const override { return _name; }
    void setName(const std::string& value) override { _name = value; }
    bool getNillable() const override { return _nillable; }
    void setNillable(bool value) override { _nillable = value; }
    const QName& getSubstitutionGroup() const override { return _substitutionGroup; }
    void setSubstitutionGroup(const QName& value) override { _substitutionGroup = value; }
    // Passing QName::INVALID to setSubstitutionGroup() therefore clears the membership.
    bool hasSubstitutionGroup() const override { return _substitutionGroup != QName::INVALID; }
    // Unlike the name, the namespace has no setter here.
    const std::string& nameSpace() const override { return _nameSpace; }

protected:
    // Protected, so code outside the hierarchy can neither delete an element through this type nor
    // create one on the stack.
    ~AbstractElementImpl() override;

private:
    bool _abstract;
    bool _blockRestriction;
    bool _blockExtension;
    bool _blockSubstitution;
    std::string _default;
    bool _finalRestriction;
    bool _finalExtension;
    std::string _fixed;
    bool _qualified;
    std::string _name;
    std::string _nameSpace;
    bool _nillable;
    QName _substitutionGroup;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
