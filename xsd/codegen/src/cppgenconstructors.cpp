// Gives every class of the code model with members a member-wise
// constructor, the members of its bases first.

#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/cppgen.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/xsdexception.h"

#include "kivo/numberformatter.h"

#include <set>
#include <string>
#include <utility>

using namespace Kivo::XSD::Types;

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

void CppGen::addConstructors()
{
    holdCyclicMembersByPointer();
    HierarchyMembers known;
    for (auto& schema : _schemas)
    {
        for (auto& entry : schema.second)
            createMemberConstructor(entry.second, known);
    }
}

ClassInfo* CppGen::memberBase(const ClassInfo& cls)
{
    // Built-in and list bases add no members.
    const TypeInfo& entry = cls.parent();
    if (entry.name().empty() || builtinTypeMap().isBuiltin(entry) ||
        entry.name().compare(0, 9, "XSDVector") == 0)
        return nullptr;
    return &findClass(entry.xmlNamespace(), entry.name());
}

const std::vector<const Variable*>& CppGen::collectMembers(ClassInfo& cls, HierarchyMembers& known)
{
    // Up to the first class whose members are known, then down again.
    std::vector<ClassInfo*> chain;
    std::set<const ClassInfo*> seen;
    for (ClassInfo* p = &cls; p && !known.count(p); p = memberBase(*p))
    {
        if (!seen.insert(p).second)
            throw XSDException("The base classes of " + cls.name() + " form a loop");
        chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        std::vector<const Variable*> members;
        if (const ClassInfo* pBase = memberBase(**it))
            members = known.at(pBase);
        for (const auto& entry : (*it)->variables())
            members.push_back(&entry.second);
        known[*it] = std::move(members);
    }
    return known.at(&cls);
}

void CppGen::createMemberConstructor(ClassInfo& cls, HierarchyMembers& known)
{
    const std::vector<const Variable*>& members = collectMembers(cls, known);
    if (members.empty())
        return;
    const std::size_t own = cls.variables().size();
    const std::size_t baseCount = members.size() - own;
    Constructor constr(cls, Variable::ACC_PUBLIC);
    const TypeInfo& parent = cls.parent();
    std::string baseInit;
    if (!parent.cppNamespace().empty() && parent.cppNamespace() != cls.cppNamespace())
        baseInit = parent.cppNamespace() + "::";
    baseInit += parent.name() + "(";
    // A derived class may declare a member of a name its base has too; later
    // ones are numbered. A set keeps this linear in a deep hierarchy.
    std::set<std::string> names;
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        const Variable& m = *members[i];
        int flags = m.type().valueType() ? 0 : Variable::VF_REFERENCE | Variable::VF_CONST;
        if (m.type().isVector())
            flags = Variable::VF_VECTOR | Variable::VF_REFERENCE | Variable::VF_CONST;
        // A repeated member held by pointer is still a vector of them.
        if (m.isSharedPtr())
            flags = m.type().isVector() ? flags | Variable::VF_SHAREDPTR : Variable::VF_SHAREDPTR;
        const std::string plain = Utility::paramName(m.name());
        std::string name = plain;
        for (int n = 2; names.count(name); ++n)
            name = plain + Kivo::NumberFormatter::format(n);
        names.insert(name);
        constr.addParameter(
            Parameter(name, m.type(), static_cast<unsigned>(i), flags, m.optional(), false, m.nillable()));
        if (i < baseCount)
        {
            if (i > 0)
                baseInit += ", ";
            baseInit += name;
            if (i + 1 == baseCount)
            {
                baseInit += ")";
                if (!parent.name().empty())
                    constr.addInitializer(baseInit);
            }
        }
        else
            constr.addInitializer(m.name() + "(" + name + ")");
    }
    cls.addConstructor(constr);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
