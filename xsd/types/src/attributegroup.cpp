/*
 * Collects the members of an attribute group in two stages. add() only queues contents, since the
 * name of an attribute reference is unknown until it is resolved. fixup() then resolves each
 * queued member, checks it for cycles and files it in _attributes under its name. A wildcard skips
 * the queue and goes to _pAny.
 */
#include "kivo/xsd/types/attributegroup.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

#include <algorithm>

namespace Kivo {
namespace XSD {
namespace Types {

AttributeGroup::AttributeGroup(const std::string& id, const std::string& name) : AbstractAttributeGroup(id, name) {}

AttributeGroup::~AttributeGroup() {}

void AttributeGroup::add(Kivo::AutoPtr<AttributeContent> pContent)
{
    if (!pContent)
        throw Kivo::NullPointerException("AttributeGroup: adding null content");
    if (pContent->isAny())
    {
        Kivo::AutoPtr<AnyAttribute> pAny = pContent.cast<AnyAttribute>();
        KIVO_ASSERT(pAny);
        // There is one slot, so a later wildcard replaces an earlier one.
        _pAny = pAny;
    }
    else
    {
        _pending.push_back(pContent);
    }
}

void AttributeGroup::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void AttributeGroup::fixup()
{
    for (auto& pContent : _pending)
    {
        // This must come first: name() of an attribute reference asserts that its target is set,
        // and the cycle check needs the referenced group.
        pContent->fixup();
        const AttributeGroupRef* pRef = dynamic_cast<const AttributeGroupRef*>(pContent.get());
        std::vector<const AbstractAttributeGroup*> seen;
        // Readers expand group references recursively; a group that reaches
        // itself again would make them run for ever.
        if (pRef && reaches(pRef->group(), seen))
            throw SchemaException("Circular attribute group reference", name());
        const std::string& memberName = pContent->name();
        if (!_attributes.insert(std::make_pair(memberName, pContent)).second)
            throw SchemaException("Duplicate attribute " + memberName);
    }
    _pending.clear();
}

// Searches depth first, through references and definitions, for a path from pGroup back to this
// group. The list seen ends the search on cycles that don't pass through this group and keeps a
// group from being searched twice.
bool AttributeGroup::reaches(const AbstractAttributeGroup* pGroup,
                             std::vector<const AbstractAttributeGroup*>& seen) const
{
    if (!pGroup)
        return false;
    if (pGroup == this)
        return true;
    if (std::find(seen.begin(), seen.end(), pGroup) != seen.end())
        return false;
    seen.push_back(pGroup);
    if (const AttributeGroupRef* pRef = dynamic_cast<const AttributeGroupRef*>(pGroup))
        return reaches(pRef->group(), seen);
    const AttributeGroup* pDefinition = dynamic_cast<const AttributeGroup*>(pGroup);
    if (!pDefinition)
        return false;
    std::vector<const AttributeContent*> members;
    // A definition holds its members in _pending before its fixup and in _attributes after it, so
    // both are searched. With A and B referring to each other, A's fixup finds B's reference
    // unresolved and passes; B's then follows A back to B and throws.
    for (const auto& pMember : pDefinition->_pending)
        members.push_back(pMember.get());
    for (const auto& entry : pDefinition->_attributes)
        members.push_back(entry.second.get());
    for (const AttributeContent* pMember : members)
    {
        const AbstractAttributeGroup* pMemberGroup = dynamic_cast<const AbstractAttributeGroup*>(pMember);
        if (pMemberGroup && reaches(pMemberGroup, seen))
            return true;
    }
    return false;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
