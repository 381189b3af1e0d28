/*
 * Builds a complex type from its flags and attributes and then settles it in fixup, which prepares
 * the content, the parent and the attributes in that order. parents and createIterator read the
 * result, so they belong after fixup.
 */
#include "kivo/xsd/types/complextype.h"

#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

ComplexType::ComplexType(const std::string& id, const std::string& name, bool abstract, bool blockExtension,
                         bool blockRestriction, bool finalExtension, bool finalRestriction, bool mixed)
    : Type(id, name), _abstract(abstract), _blockExtension(blockExtension), _blockRestriction(blockRestriction),
      _finalExtension(finalExtension), _finalRestriction(finalRestriction), _mixed(mixed), _hasAnyAttribute(false)
{
}

ComplexType::~ComplexType() {}

void ComplexType::addAttribute(Kivo::AutoPtr<AttributeContent> pAttribute)
{
    // One wildcard among the attributes is enough to raise the flag, and nothing here lowers it
    // again.
    if (pAttribute->isAny())
        _hasAnyAttribute = true;
    _attributes.push_back(pAttribute);
}

void ComplexType::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void ComplexType::fixup()
{
    if (_pContent)
        _pContent->fixup();
    if (_pParent)
        _pParent->fixup();
    for (auto& pAttribute : _attributes)
        pAttribute->fixup();
    // Attributes without a content model: any one element may follow.
    if (!_pContent && !_pParent && !_attributes.empty())
        _pContent = new Any("", 0, 1, "##any", Any::PROCESS_STRICT);
}

const std::vector<const Type*>& ComplexType::parents() const
{
    // The parent wins over the content when both are set, so content types are reported only for a
    // type without one.
    if (_pParent)
        return _pParent->parents();
    if (_pContent)
        return _pContent->types();
    return NOPARENTS;
}

void ComplexType::createIterator(std::vector<OrderIterator>& list) const
{
    // A type without content adds nothing, so the list can't be matched entry by entry to types.
    if (_pContent)
        list.push_back(_pContent->iterator());
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
