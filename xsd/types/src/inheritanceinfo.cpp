/*
 * Records what a type derives from: a base named through setType, or an inline simple type.
 * _parents caches the resolved base, so type() gives null for a named base until fixup has run.
 */
#include "kivo/xsd/types/inheritanceinfo.h"

#include "kivo/bugcheck.h"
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

InheritanceInfo::InheritanceInfo() : _restriction(false), _simpleContent(false) {}

InheritanceInfo::~InheritanceInfo() {}

void InheritanceInfo::setType(const QName& name)
{
    _type = name;
    // Emptying the cache makes the next fixup look up the new name.
    _parents.clear();
    KIVO_ASSERT(!_pSimple);
}

void InheritanceInfo::setRestrictionType(Kivo::AutoPtr<SimpleType> pInline)
{
    KIVO_ASSERT(getRestriction());
    KIVO_ASSERT(getSimpleContent());
    KIVO_ASSERT_NOT_NULL(pInline);
    _type = QName::INVALID;
    _pSimple = pInline;
    _parents.clear();
    // Filled at once, so that resolveTypeOnce never looks up the invalid name.
    _parents.push_back(_pSimple.get());
}

const Type* InheritanceInfo::type() const
{
    return _parents.empty() ? nullptr : _parents.front();
}

void InheritanceInfo::fixup()
{
    resolveTypeOnce(*this, _type, _parents);
    if (_pSimple)
        _pSimple->fixup();
}

void InheritanceInfo::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
