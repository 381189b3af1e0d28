/*
 * Stands in for an element declared elsewhere. fixup finds the target through the registry, and
 * the getters then forward to it by way of resolved(), which throws as long as there is none. The
 * setters do nothing, so the shared declaration is never changed through a reference. The id and
 * the occurrence bounds belong to the reference itself.
 */
#include "kivo/xsd/types/elementref.h"

#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"
#include "reference.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

// Without explicit bounds the reference occurs exactly once, the default of OrderContent.
ElementRef::ElementRef(const QName& reference) : _reference(reference), _pTarget(nullptr) {}

ElementRef::ElementRef(const std::string& id, unsigned minOccurs, unsigned maxOccurs, const QName& reference)
    : Element(id, minOccurs, maxOccurs), _reference(reference), _pTarget(nullptr)
{
}

ElementRef::~ElementRef() {}

const Element& ElementRef::resolved() const
{
    // Asked before its schema set was resolved, or after resolving failed:
    // refused with the name, as an unresolved reference is at fix-up.
    if (!_pTarget)
        throw NullElementException("Failed to resolve element reference " + _reference.name());
    return *_pTarget;
}

void ElementRef::setType(const Type&) {}

bool ElementRef::getAbstract() const
{
    return resolved().getAbstract();
}
void ElementRef::setAbstract(bool) {}
void ElementRef::setBlockAll(bool) {}
bool ElementRef::getBlockRestriction() const
{
    return resolved().getBlockRestriction();
}
void ElementRef::setBlockRestriction(bool) {}
bool ElementRef::getBlockExtension() const
{
    return resolved().getBlockExtension();
}
void ElementRef::setBlockExtension(bool) {}
bool ElementRef::getBlockSubstitution() const
{
    return resolved().getBlockSubstitution();
}
void ElementRef::setBlockSubstitution(bool) {}
const std::string& ElementRef::getDefault() const
{
    return resolved().getDefault();
}
void ElementRef::setDefault(const std::string&) {}
bool ElementRef::hasDefault() const
{
    return resolved().hasDefault();
}
void ElementRef::setFinalAll(bool) {}
bool ElementRef::getFinalRestriction() const
{
    return resolved().getFinalRestriction();
}
void ElementRef::setFinalRestriction(bool) {}
bool ElementRef::getFinalExtension() const
{
    return resolved().getFinalExtension();
}
void ElementRef::setFinalExtension(bool) {}
const std::string& ElementRef::getFixed() const
{
    return resolved().getFixed();
}
void ElementRef::setFixed(const std::string&) {}
bool ElementRef::hasFixed() const
{
    return resolved().hasFixed();
}
bool ElementRef::getQualified() const
{
    return resolved().getQualified();
}
void ElementRef::setQualified(bool) {}
const std::string& ElementRef::name() const
{
    // ElementIterator asks for the name in its constructor, so creating an iterator over an
    // unresolved reference throws already.
    return resolved().name();
}
void ElementRef::setName(const std::string&) {}
bool ElementRef::getNillable() const
{
    return resolved().getNillable();
}
void ElementRef::setNillable(bool) {}
const QName& ElementRef::getSubstitutionGroup() const
{
    return resolved().getSubstitutionGroup();
}
void ElementRef::setSubstitutionGroup(const QName&) {}
bool ElementRef::hasSubstitutionGroup() const
{
    return resolved().hasSubstitutionGroup();
}
const Type& ElementRef::type() const
{
    // The target needs its own fixup before this works, because fixing up the reference only finds
    // the target and doesn't prepare it.
    return resolved().type();
}

const std::string& ElementRef::nameSpace() const
{
    // Answered from the reference, so it works before fixup, unlike name().
    return _reference.getNamespace();
}

void ElementRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void ElementRef::fixup()
{
    // Resolved once; later calls return without another lookup.
    if (_pTarget)
        return;
    const Element* pTarget = resolveReference<NullElementException>(
        *this, &TypesManager::getElement, _reference, "Failed to resolve element reference ");
    // Forwarding through a chain of references could run in a circle.
    if (dynamic_cast<const ElementRef*>(pTarget))
        throw XSDException("ElementRef can't reference another ElementRef: possible infinite recursion");
    // Assigned only after both checks have passed, so a failed fixup leaves the reference
    // unresolved and the getters keep throwing.
    _pTarget = pTarget;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
