#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/cppgen.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/xsdexception.h"

#include <algorithm>

using namespace Kivo::XSD::Types;

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

void CppGen::addConstructors()
{
    for (auto& schema : _schemas)
    {
        for (auto& entry : schema.second)
            createMemberConstructor(entry.second);
    }
}

void CppGen::collectHierarchy(std::vector<ClassInfo*>& hierarchy, ClassInfo* pCls)
{
    // From the class up to its root; built-in and list bases add no members.
    std::vector<ClassInfo*> chain;
    for (ClassInfo* p = pCls;;)
    {
        if (std::find(chain.begin(), chain.end(), p) != chain.end())
            throw XSDException("The base classes of " + pCls->name() + " form a loop");
        chain.push_back(p);
        const TypeInfo& entry = p->parent();
        if (entry.name().empty() || builtinTypeMap().isBuiltin(entry) ||
            entry.name().compare(0, 9, "XSDVector") == 0)
            break;
        p = &findClass(entry.xmlNamespace(), entry.name());
    }
    hierarchy.insert(hierarchy.end(), chain.rbegin(), chain.rend());
}

void CppGen::collectMembers(std::vector<const Variable*>& members, const std::vector<ClassInfo*>& hierarchy)
{
    for (const ClassInfo* pCls : hierarchy)
    {
        for (const auto& entry : pCls->variables())
            members.push_back(&entry.second);
    }
}

void CppGen::createMemberConstructor(ClassInfo& cls)
{
    std::vector<ClassInfo*> hierarchy;
    collectHierarchy(hierarchy, &cls);
    std::vector<const Variable*> members;
    collectMembers(members, hierarchy);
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
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        const Variable& m = *members[i];
        int flags = m.type().valueType() ? 0 : Variable::VF_REFERENCE | Variable::VF_CONST;
        if (m.type().isVector())
            flags = Variable::VF_VECTOR | Variable::VF_REFERENCE | Variable::VF_CONST;
        if (m.isSharedPtr())
            flags = Variable::VF_SHAREDPTR;
        // A derived class may declare a member of a name its base has too.
        std::string name = Utility::paramName(m.name());
        uniqueParameterName(constr, name);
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
