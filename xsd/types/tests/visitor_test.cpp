/*
 * Verifies double dispatch over the model classes: accept() on an object must reach the visit()
 * overload of its own class, once, with that object as argument. A recording visitor gives each
 * overload a number, and a table pairs one object of each class with the number expected for it.
 * The numbers exist only in this test, but the RECORD list and the table must agree on them. An
 * attribute group reference needs a resolved target before it can be visited, and the last test
 * covers the case where it has none.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/anyattribute.h"
#include "kivo/xsd/types/appinfo.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"
#include "kivo/xsd/types/choice.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/documentation.h"
#include "kivo/xsd/types/elementref.h"
#include "kivo/xsd/types/groupref.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/listtyperef.h"
#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/simplerestriction.h"
#include "kivo/xsd/types/simplerestrictioninlinetype.h"
#include "kivo/xsd/types/union.h"
#include "kivo/xsd/types/visitor.h"

#include "modelfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;

namespace {

// Records the slot of every visit, and the object visited.
class RecordingVisitor : public Visitor
{
public:
    // A list and not a single number, so that a class calling two overloads, or the same one
    // twice, shows up as an extra entry.
    std::vector<int> slots;
    // Untyped, so one field can hold the address of any visited class. The value is taken from the
    // concrete class, while the test compares it with a Visitable pointer, so the two match only
    // if the Visitable part sits at the start of the object.
    const void* pLast = nullptr;

// Defines one overload per class. Because of override, a line for a class that Visitor has no
// matching visit() for does not compile.
#define RECORD(SLOT, CLS)                                                                               \
    void visit(const CLS& object) override                                                               \
    {                                                                                                    \
        slots.push_back(SLOT);                                                                           \
        pLast = &object;                                                                                 \
    }
    RECORD(1, Service)
    RECORD(2, Binding)
    RECORD(3, PortType)
    RECORD(4, Operation)
    RECORD(5, Message)
    RECORD(6, Definitions)
    RECORD(7, SimpleRestrictionInlineType)
    RECORD(8, SimpleRestriction)
    RECORD(9, ListTypeRef)
    RECORD(10, List)
    RECORD(11, InheritanceInfo)
    RECORD(12, Union)
    RECORD(13, Notation)
    RECORD(14, Choice)
    RECORD(15, AnyAttribute)
    RECORD(16, Any)
    RECORD(17, All)
    RECORD(18, GroupRef)
    RECORD(19, Group)
    RECORD(20, AttributeGroupRef)
    RECORD(21, AttributeGroup)
    RECORD(22, AttributeTypeRef)
    RECORD(23, AttributeRef)
    RECORD(24, Attribute)
    RECORD(25, ComplexType)
    RECORD(26, SimpleType)
    RECORD(27, AppInfo)
    RECORD(28, Documentation)
    RECORD(29, Sequence)
    RECORD(30, Schema)
    RECORD(31, ElementTypeRef)
    RECORD(32, ElementRef)
    RECORD(33, ElementImpl)
    RECORD(34, Annotation)
#undef RECORD
};

} // namespace

// A new model class needs a RECORD line and a row here with the same number. The group, its
// reference and the schema are prepared first because they depend on each other, while the other
// rows can be built in place.
TEST(Visitor, EveryClassCallsExactlyItsOwnSlotOnce)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<AttributeGroup> pGroup = new AttributeGroup("", "group");
    pSchema->addAttributeGroup(pGroup);
    AutoPtr<AttributeGroupRef> pGroupRef = new AttributeGroupRef("", QName("group", ns));
    // The group is already in the registered schema, so this lookup succeeds. Without it, accept()
    // on the reference would assert, as the last test shows.
    pGroupRef->fixup();
    // Lives on the stack and is declared before the table, so it is destroyed after the row that
    // points to it.
    Annotation annotation("a1");

    // Rows hold the common base Visitable, so accept() is called virtually, without the test
    // knowing the concrete class. Objects already owned by another AutoPtr are converted
    // explicitly and not created anew.
    const struct
    {
        AutoPtr<Visitable> pObject;
        int slot;
    } rows[] = {
        {new Service("s"), 1},
        {new Binding("b"), 2},
        {new PortType("p"), 3},
        {new Operation("o"), 4},
        {new Message("m"), 5},
        {new Definitions(ns), 6},
        {new SimpleRestrictionInlineType(""), 7},
        {new SimpleRestriction("", Kivo::Test::xsdName("int")), 8},
        {new ListTypeRef("", Kivo::Test::xsdName("int")), 9},
        {new List(""), 10},
        {new InheritanceInfo, 11},
        {new Union("", {}), 12},
        {new Notation("", "n", "", ""), 13},
        {new Choice("", 1, 1), 14},
        {new AnyAttribute("", "##any", AnyAttribute::PROCESS_LAX), 15},
        {new Any("", 1, 1, "##any", Any::PROCESS_LAX), 16},
        {new All("", 1), 17},
        {new GroupRef("", QName("g", ns), 1, 1), 18},
        {new Group("", "g", 1, 1), 19},
        {AutoPtr<Visitable>(pGroupRef), 20},
        {AutoPtr<Visitable>(pGroup), 21},
        {new AttributeTypeRef("", "a", ns, Kivo::Test::xsdName("int"), "", "", false,
                              AbstractAttribute::USAGE_OPTIONAL),
         22},
        {new AttributeRef("", QName("a", ns)), 23},
        {new Attribute("", "a", ns, "", "", false, AbstractAttribute::USAGE_OPTIONAL), 24},
        {new ComplexType("", "c", false, false, false, false, false, false), 25},
        {new SimpleType("", "s"), 26},
        {new AppInfo(""), 27},
        {new Documentation("", ""), 28},
        {new Sequence("", 1, 1), 29},
        {AutoPtr<Visitable>(pSchema), 30},
        {Kivo::Test::typedElement("e", Kivo::Test::xsdName("int")), 31},
        {new ElementRef(QName("e", ns)), 32},
        {Kivo::Test::element("e"), 33},
        {AutoPtr<Visitable>(&annotation, true), 34},
    };
    for (const auto& row : rows)
    {
        // A new visitor for each row keeps earlier visits out of the comparison. For the Union
        // row, for example, slots must be exactly {12}; {12, 12} or {12, 10} would fail.
        RecordingVisitor visitor;
        row.pObject->accept(visitor);
        ASSERT_EQ(std::vector<int>{row.slot}, visitor.slots);
        EXPECT_EQ(row.pObject.get(), visitor.pLast);
    }
}

// The reference is deliberately left without fixup(), and its namespace has no schema. The empty
// slot list proves that the assertion fires before the visitor is called, so a visitor does not
// see a half-resolved reference.
TEST(Visitor, UnresolvedAttributeGroupRefAssertsBeforeVisiting)
{
    AttributeGroupRef* pRef = new AttributeGroupRef("", QName("missing", Kivo::Test::uniqueNamespace()));
    // The holder owns the object; pRef is only used to reach it and must not be deleted.
    AutoPtr<AttributeGroupRef> holder(pRef);
    RecordingVisitor visitor;
    EXPECT_THROW(pRef->accept(visitor), Kivo::AssertionViolationException);
    EXPECT_TRUE(visitor.slots.empty());
}
