/*
 * Checks the class model that CppGen builds from small schemas, before a line of C++ is written.
 * Each test hands schema text to a BuiltModel, which writes it to a temporary directory, parses
 * and resolves it, and runs the generator's passes; the test then inspects the resulting ClassInfo
 * objects and their members, methods, constructors and annotations. Since the type registry
 * outlives a model, each model works in numbered namespaces of its own. Cases about the content of
 * a type share expectContent, which describes members by short strings, while the others use
 * tables of expected values.
 */
#include "builderfixture.h"
#include "kivo/exception.h"
#include "kivo/testsupport/expectthrows.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/xsdexception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kivo::Test::BuiltModel;
using Kivo::Test::schema;
using namespace Kivo::XSD::CodeGen;

namespace
{

// Gives a marker for a property that is not set, because an empty value has a meaning of its own:
// a namespace of "" says that the member is unqualified, a missing one says nothing.
std::string property(const PropertyHolder& holder, const std::string& key)
{
    return holder.hasProperty(key) ? holder.getProperty(key) : "<none>";
}

// The index picks one of several methods with the same name, in the order they were added. at()
// throws when there is no such method, so the test fails instead of reading past the end.
int returnFlags(const ClassInfo& cls, const std::string& method, std::size_t index = 0)
{
    return BuiltModel::methods(cls, method).at(index)->returnParameter()->flags();
}

} // namespace

// The class name loses the suffix "Type", while the annotation keeps the name as the schema writes
// it, since that is what appears in documents. Without members there is only the default
// constructor.
TEST(ClassBuilder, EmptyComplexTypeGivesABareClass)
{
    BuiltModel model({{"a.xsd", schema("<xs:complexType name='EmptyType'/>")}});
    model.build();
    const ClassInfo& cls = model.cls("Empty");
    EXPECT_EQ(1u, cls.constructors().size());
    EXPECT_TRUE(cls.variables().empty());
    EXPECT_TRUE(cls.methods().empty());
    EXPECT_EQ("", cls.getProperty("serialize"));
    EXPECT_EQ(model.ns, cls.getProperty("namespace"));
    EXPECT_EQ("EmptyType", cls.getProperty("name"));
    EXPECT_EQ("Test", cls.cppNamespace());
    // The fixture uses one directory as include directory and include root, so the header name has
    // no directory part.
    EXPECT_EQ("Empty.h", cls.type().header());
}

// One type holds each kind of member side by side, so that the order numbers, flags and
// annotations can be compared in a single table. Attributes are numbered before elements although
// the schema has to declare them after the content.
TEST(ClassBuilder, ElementsAndAttributesBecomeMembers)
{
    BuiltModel model({{"a.xsd", schema("<xs:complexType name='Holder'><xs:sequence>"
                                       "<xs:element name='items' type='xs:string' minOccurs='0' "
                                       "maxOccurs='unbounded'/>"
                                       "<xs:element name='self' type='tns:Holder' minOccurs='0'/>"
                                       "<xs:element name='count' type='xs:int' default='7'/>"
                                       "<xs:element name='label' type='xs:string' default='abc'/>"
                                       "<xs:element name='code' type='xs:string' fixed='X'/>"
                                       "<xs:element name='maybe' type='xs:int' nillable='true'/>"
                                       "<xs:choice><xs:element name='a' type='xs:string'/>"
                                       "<xs:sequence><xs:element name='b' type='xs:string'/>"
                                       "<xs:element name='c' type='xs:string' minOccurs='0'/></xs:sequence>"
                                       "</xs:choice></xs:sequence>"
                                       "<xs:attribute name='plain' type='xs:string'/>"
                                       "<xs:attribute name='opt' type='xs:string' use='optional'/>"
                                       "<xs:attribute name='req' type='xs:string' use='required'/>"
                                       "<xs:attribute name='gone' type='xs:string' use='prohibited'/>"
                                       "</xs:complexType>")}});
    model.build();
    const ClassInfo& cls = model.cls("Holder");
    // The expected state of one member. The last field holds the flags of the getter's result, and
    // the setter's parameter must have the same ones.
    struct Row
    {
        const char* member;
        unsigned order;
        int flags;
        bool optional;
        const char* mandatory;
        const char* type;
        int getterFlags;
    };
    const Row rows[] = {
        // A prohibited attribute (gone) must not occur: no member.
        {"_plain", 0, 0, true, "false", "attr", 3},     {"_opt", 1, 0, true, "false", "attr", 3},
        {"_req", 2, 0, false, "<none>", "attr", 3},     {"_items", 3, 16, true, "false", "<none>", 19},
        {"_self", 4, 4, true, "false", "<none>", 7},    {"_count", 5, 0, false, "<none>", "<none>", 0},
        {"_label", 6, 0, false, "<none>", "<none>", 3}, {"_code", 7, 0, false, "<none>", "<none>", 3},
        {"_maybe", 8, 0, false, "<none>", "<none>", 0}, {"_a", 9, 0, true, "false", "<none>", 3},
        {"_b", 10, 0, false, "<none>", "<none>", 3},    {"_c", 11, 0, true, "false", "<none>", 3},
    };
    // Of thirteen declared components twelve become members. The size is asserted because the loop
    // looks up only the members in the table and would not notice an extra one.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), cls.variables().size());
    for (const Row& row : rows)
    {
        // Names the member in each failure message, as one loop body serves all rows.
        SCOPED_TRACE(row.member);
        const Variable& var = BuiltModel::member(cls, row.member);
        EXPECT_EQ(row.order, var.order());
        // The order is kept twice, as a number that the generator sorts by and as the text of the
        // annotation, and the two must agree.
        EXPECT_EQ(std::to_string(row.order), var.getProperty("order"));
        EXPECT_EQ(row.flags, var.flags());
        EXPECT_EQ(row.optional, var.optional());
        EXPECT_EQ(Variable::ACC_PRIVATE, var.access());
        EXPECT_EQ(row.mandatory, property(var, "mandatory"));
        EXPECT_EQ(row.type, property(var, "type"));
        // The accessor names are derived by the same functions the generator has for them, so
        // "_items" leads to "getItems" and "setItems".
        EXPECT_EQ(row.getterFlags, returnFlags(cls, Utility::getterName(row.member)));
        EXPECT_EQ(
            row.getterFlags,
            BuiltModel::methods(cls, Utility::setterName(row.member)).at(0)->parameters().at(0).flags());
    }
    // Qualified elements carry no namespace; unqualified attributes name
    // the one the model gives them.
    EXPECT_EQ("<none>", property(BuiltModel::member(cls, "_items"), "namespace"));
    // Nillable and optional are separate: _maybe must be present in a document, so its row says
    // that it is not optional, but it may be nil.
    EXPECT_TRUE(BuiltModel::member(cls, "_maybe").nillable());
    // The annotations say so, so that nil and absent are told apart.
    EXPECT_EQ("true", property(BuiltModel::member(cls, "_maybe"), "nillable"));
    EXPECT_EQ("<none>", property(BuiltModel::member(cls, "_label"), "nillable"));

    // A collection has a modifiable getter; its type is no optional value.
    ASSERT_EQ(2u, BuiltModel::methods(cls, "getItems").size());
    // The first getter was checked in the table with 19; the second lacks the bit of value 2 and
    // so returns something that can be changed.
    EXPECT_EQ(17, returnFlags(cls, "getItems", 1));
    EXPECT_FALSE(BuiltModel::member(cls, "_items").type().optional());
    EXPECT_TRUE(BuiltModel::member(cls, "_self").type().optional());

    // Defaults initialise the default constructor only; a fixed value
    // gives a setter that changes nothing.
    ASSERT_EQ(2u, cls.constructors().size());
    // The initializers follow the order of the members. Text is written as a string literal and a
    // number as it stands; a fixed value is treated as a default here.
    const std::vector<std::string> initializers = {"_count(7)", "_label(\"abc\")", "_code(\"X\")"};
    EXPECT_EQ(initializers, cls.constructors()[0].initializers());
    // The setter of a fixed element exists, so that code calling it compiles, but has an empty
    // body; setLabel beside it shows the normal one.
    EXPECT_TRUE(BuiltModel::methods(cls, "setCode").at(0)->code().empty());
    EXPECT_EQ(std::vector<std::string>{"_label = val;"}, BuiltModel::methods(cls, "setLabel").at(0)->code());
    // The second constructor takes one parameter for each of the twelve members, and those with
    // defaults are no exception.
    EXPECT_EQ(12u, cls.constructors()[1].parameters().size());
}

// A member's namespace annotation has three states: none when the member is qualified by the
// namespace of its own class, an empty one when it is unqualified, and a name when it refers to a
// component of another namespace. Two schemas with opposite form defaults, each with exceptions
// set by a form attribute, lead to all of them.
TEST(ClassBuilder, MembersNameTheNamespaceTheirSchemaGivesThem)
{
    // {ns2} leaves its locals unqualified; {ns} qualifies its elements.
    const std::string other =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:o='{ns2}' targetNamespace='{ns2}' "
        "attributeFormDefault='qualified'>"
        "<xs:element name='global' type='xs:string'/><xs:attribute name='shared' type='xs:string'/>"
        "<xs:complexType name='Loose'><xs:sequence>"
        "<xs:element name='plain' type='xs:string'/>"
        "<xs:element name='forced' type='xs:string' form='qualified'/>"
        "<xs:element name='inline'><xs:simpleType><xs:restriction base='xs:int'/></xs:simpleType>"
        "</xs:element></xs:sequence>"
        "<xs:attribute name='qualifiedByDefault' type='xs:string'/>"
        "<xs:attribute name='local' type='xs:string' form='unqualified'/></xs:complexType></xs:schema>";
    // The helper schema() sets only the default for elements. So the plain element "own" is
    // qualified and the plain attribute "attr" is not, while in the second document it is the
    // other way round.
    BuiltModel model({{"a.xsd", schema("<xs:import namespace='{ns2}' schemaLocation='b.xsd'/>"
                                       "<xs:complexType name='Tight'><xs:sequence>"
                                       "<xs:element name='own' type='xs:string'/>"
                                       "<xs:element name='loose' type='xs:string' form='unqualified'/>"
                                       "<xs:element ref='o:global'/></xs:sequence>"
                                       "<xs:attribute name='attr' type='xs:string'/>"
                                       "<xs:attribute ref='o:shared'/></xs:complexType>")},
                      {"b.xsd", other}});
    model.build();
    struct Row
    {
        bool inOther;
        const char* cls;
        const char* member;
        const char* ns; // "{ns2}" for the other namespace
    };
    const Row rows[] = {
        {false, "Tight", "_own", "<none>"},
        {false, "Tight", "_loose", ""},
        {false, "Tight", "_global", "{ns2}"},
        {false, "Tight", "_attr", ""},
        {false, "Tight", "_shared", "{ns2}"},
        {true, "Loose", "_plain", ""},
        {true, "Loose", "_forced", "<none>"},
        {true, "Loose", "_inline", ""},
        {true, "Loose", "_qualifiedByDefault", "<none>"},
        {true, "Loose", "_local", ""},
    };
    // The class is looked up in the namespace the row names, since Loose belongs to the imported
    // document.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.member);
        // The namespaces are numbered for each model, so the expected name is known only after the
        // model exists and the placeholder is replaced here.
        const std::string expected = std::string(row.ns) == "{ns2}" ? model.ns2 : row.ns;
        EXPECT_EQ(expected,
                  property(BuiltModel::member(model.cls(row.cls, row.inOther), row.member), "namespace"));
    }
}

// The same content is built once with xs:all and once with xs:sequence, and both must give the
// same members. A reference takes its name and type from the global element it points to.
TEST(ClassBuilder, ElementReferencesInsideAllAreMembersAsInSequence)
{
    for (const char* group : {"all", "sequence"})
    {
        SCOPED_TRACE(group);
        const std::string g(group);
        // Each round has a new model and therefore a new target namespace, so the second Box does
        // not meet the first one in the registry.
        BuiltModel model(
            {{"a.xsd", schema("<xs:element name='item' type='xs:string'/>"
                              "<xs:complexType name='Box'><xs:" +
                              g +
                              "><xs:element ref='tns:item'/><xs:element name='size' type='xs:int'/>"
                              "</xs:" +
                              g + "></xs:complexType>")}});
        model.build();
        const ClassInfo& cls = model.cls("Box");
        EXPECT_EQ("item", BuiltModel::member(cls, "_item").getProperty("name"));
        EXPECT_EQ("int", BuiltModel::member(cls, "_size").type().name());
    }
}

namespace
{

// The members of a class as "name" for a single member, "name*" for a
// repeated one, "name?" for an optional single one.
std::vector<std::string> memberShapes(const ClassInfo& cls)
{
    std::vector<std::string> shapes;
    for (const auto& entry : cls.variables())
    {
        const Variable& var = entry.second;
        // Repetition is tested before optionality, so a member that is both shows only "*". Tests
        // that need to know whether a repeated member is optional ask the variable itself.
        shapes.push_back(var.name() + (var.isVector() ? "*" : var.optional() ? "?" : ""));
    }
    return shapes;
}

// One row for expectContent. It is an aggregate whose last two fields have defaults, so a case
// without ordered content can end after the warning; a mixed case has to list its item members
// first.
struct ContentCase
{
    std::string declarations; // global components beside the type Box
    std::string content;      // the content of Box
    std::vector<std::string> members;
    std::string warning; // the start of the one warning, empty for none
    // The members of the item class Box_Item of ordered content; empty for
    // none.
    std::vector<std::string> item = {};
    bool mixed = false; // Box is mixed='true'
};

// Only the first "{doc}" is replaced, and 5 is its length. The location depends on the temporary
// directory, so it can be asked for only after the model has been built; a text without the
// placeholder comes back unchanged.
std::string withDocument(std::string text, const BuiltModel& model)
{
    const std::string::size_type doc = text.find("{doc}");
    if (doc != std::string::npos)
        text.replace(doc, 5,
                     Kivo::XSD::Types::TypesManager::instance().locationOf(
                         Kivo::XSD::Types::TypesManager::instance().getSchema(model.ns)));
    return text;
}

// Builds Box from each case and compares its members, those of its item
// class and the warnings; "{doc}" in a warning stands for the document's
// location.
void expectContent(const std::vector<ContentCase>& cases)
{
    // Each case is built on its own, so a class or warning of one case cannot appear in the next.
    for (const ContentCase& c : cases)
    {
        SCOPED_TRACE(c.content);
        BuiltModel model(
            {{"a.xsd", schema(c.declarations + "<xs:complexType name='Box'" +
                              (c.mixed ? " mixed='true'>" : ">") + c.content + "</xs:complexType>")}});
        model.build();
        EXPECT_EQ(c.members, memberShapes(model.cls("Box")));
        // Checks both directions: an item class has to exist where the case lists item members,
        // and must not exist where it lists none.
        EXPECT_EQ(!c.item.empty(), model.has("Box_Item"));
        // The first condition alone would make cls() throw after a failed expectation and so hide
        // the cases that follow.
        if (!c.item.empty() && model.has("Box_Item"))
        {
            const ClassInfo& item = model.cls("Box_Item");
            EXPECT_EQ(c.item, memberShapes(item));
            EXPECT_EQ("", property(item, "choice"));
            // Ordered content is held by a vector of item objects. "ordered" and "inline" tell the
            // serializer that the items appear as their elements and not inside an element named
            // content.
            const Variable& content = BuiltModel::member(model.cls("Box"), "_content");
            EXPECT_EQ("ordered", property(content, "content"));
            EXPECT_EQ("true", property(content, "inline"));
            EXPECT_EQ("Box_Item", content.type().name());
        }
        if (c.warning.empty())
        {
            // An empty warning in the case demands that there be none, and comparing whole lists
            // shows the unexpected text on failure.
            EXPECT_EQ(std::vector<std::string>(), model.warnings());
            continue;
        }
        EXPECT_EQ(1u, model.warnings().size());
        // Without this guard a missing warning would lead to reading element 0 of an empty vector;
        // the expectation above does not end the loop.
        if (model.warnings().empty())
            continue;
        // A result of 0 means that the warning starts with the expected text, so a case need not
        // spell out the rest of the message.
        EXPECT_EQ(0u, model.warnings()[0].find(withDocument(c.warning, model))) << model.warnings()[0];
    }
}

} // namespace

// Tells apart two ways of holding a repeated group. If the group has one element, a vector of that
// element loses nothing. If it has several, separate vectors would lose the order between them, so
// one vector of items is used, in which each item holds a single element.
TEST(ClassBuilder, ElementsOfRepeatedModelGroupsRepeat)
{
    // Two elements are the smallest content that needs ordered items; they have different types,
    // so the members cannot be mixed up.
    const char* const pair = "<xs:element name='a' type='xs:string'/><xs:element name='b' type='xs:int'/>";
    // The element has an anonymous type, whose class must not take over the repetition of the
    // group around it.
    const std::string inner = "<xs:element name='inner'><xs:complexType><xs:sequence>"
                              "<xs:element name='leaf' type='xs:string'/></xs:sequence></xs:complexType>"
                              "</xs:element>";
    // The group "one" has a single element and "two" has a pair, so references to them take the
    // two different ways.
    const std::string groups = std::string("<xs:group name='one'><xs:sequence>"
                                           "<xs:element name='x' type='xs:string'/></xs:sequence></xs:group>"
                                           "<xs:group name='two'><xs:sequence>") +
                               pair + "</xs:sequence></xs:group>";
    // For a repeated choice of a and b, Box gets only _content, and Box_Item gets _a and _b, both
    // optional because an item holds one of them. An element that may itself repeat, like d with
    // maxOccurs 3, is also a single optional member of the item: three d elements become three
    // items. A maxOccurs of 1 is no repetition, so the last case has plain members.
    expectContent({
        // One element repeated keeps every repetition in order.
        {"",
         "<xs:sequence maxOccurs='unbounded'><xs:element name='a' type='xs:string'/></xs:sequence>",
         {"_a*"},
         ""},
        {groups, "<xs:sequence><xs:group ref='tns:one' maxOccurs='3'/></xs:sequence>", {"_x*"}, ""},
        {"",
         "<xs:sequence><xs:sequence maxOccurs='2'><xs:element name='a' type='xs:string' maxOccurs='2'/>"
         "</xs:sequence></xs:sequence>",
         {"_a*"},
         ""},
        // Several become one ordered member: a vector of items, each one
        // element of the group, in document order.
        {"",
         (std::string("<xs:choice maxOccurs='unbounded'>") + pair + "</xs:choice>"),
         {"_content*"},
         "",
         {"_a?", "_b?"}},
        // Two of them in one class: two members, two item classes.
        {"",
         std::string("<xs:sequence><xs:choice maxOccurs='unbounded'>") + pair +
             "</xs:choice><xs:choice maxOccurs='unbounded'>" + pair + "</xs:choice></xs:sequence>",
         {"_content*", "_content2*"},
         "",
         {"_a?", "_b?"}},
        // Repetitions inside are items of the outermost repeated group.
        {"",
         (std::string("<xs:sequence minOccurs='0' maxOccurs='unbounded'>") + pair +
          "<xs:choice maxOccurs='unbounded'><xs:element name='c' type='xs:string'/>"
          "<xs:element name='d' type='xs:string' maxOccurs='3'/></xs:choice></xs:sequence>"),
         {"_content*"},
         "",
         {"_a?", "_b?", "_c?", "_d?"}},
        {groups,
         "<xs:sequence><xs:group ref='tns:two' maxOccurs='unbounded'/></xs:sequence>",
         {"_content*"},
         "",
         {"_a?", "_b?"}},
        // The element of an anonymous type is what repeats or is optional.
        {"", ("<xs:sequence maxOccurs='unbounded'>" + inner + "</xs:sequence>"), {"_inner*"}, ""},
        {"",
         ("<xs:choice>" + inner + "<xs:element name='other' type='xs:int'/></xs:choice>"),
         {"_inner?", "_other?"},
         ""},
        {"", (std::string("<xs:sequence maxOccurs='1'>") + pair + "</xs:sequence>"), {"_a", "_b"}, ""},
    });
    // The anonymous type of an element of another namespace's group is
    // built where the group is first expanded; its own content repeats, and
    // is optional, as it says.
    BuiltModel model(
        {{"a.xsd", schema("<xs:import namespace='{ns2}' schemaLocation='b.xsd'/>"
                          "<xs:complexType name='Box'><xs:sequence>"
                          "<xs:group ref='o:g' minOccurs='0' maxOccurs='unbounded'/></xs:sequence>"
                          "</xs:complexType>")},
         {"b.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='{ns2}' "
                   "elementFormDefault='qualified'><xs:group name='g'><xs:sequence>" +
                       inner + "</xs:sequence></xs:group></xs:schema>"}});
    // This model is built by hand because expectContent writes only one document and looks for
    // classes in the first namespace only.
    model.build();
    EXPECT_EQ(std::vector<std::string>{"_inner*"}, memberShapes(model.cls("Box")));
    // The shape "_inner*" hides whether the member may be absent, so the minOccurs of 0 on the
    // group reference is checked here.
    EXPECT_TRUE(BuiltModel::member(model.cls("Box"), "_inner").optional());
    // Inner belongs to the namespace that declares the group. Its leaf is neither repeated nor
    // optional, which shows that the occurrence of the reference stops at the element.
    EXPECT_EQ(std::vector<std::string>{"_leaf"}, memberShapes(model.cls("Inner", true)));
}

// An element that must occur in its group is still optional when the group itself may be missing.
// Each row has exactly one member, and only the group around it decides the result.
TEST(ClassBuilder, ElementsOfOptionalModelGroupsAreOptional)
{
    const std::string group = "<xs:group name='one'><xs:sequence><xs:element name='x' type='xs:string'/>"
                              "</xs:sequence></xs:group>";
    // The abstract head has one substitute, so the reference gives one member, as in the other
    // rows, but named after the substitute.
    const std::string substitute =
        "<xs:element name='facet' abstract='true'/>"
        "<xs:element name='suite' type='xs:string' substitutionGroup='tns:facet'/>";
    // The rows cover minOccurs 0 on a sequence, a choice, an xs:all, a group reference and an
    // outer group whose inner group must occur twice. In that last case the member is repeated and
    // optional at once. The final two rows are the counterpart: groups that must occur, once or
    // twice, leave the member required.
    const struct
    {
        std::string declarations;
        std::string content; // of Box, whose one member is optional as the flag says
        bool optional;
    } rows[] = {
        {"", "<xs:sequence minOccurs='0'><xs:element name='m' type='xs:string'/></xs:sequence>", true},
        {"",
         "<xs:sequence minOccurs='0' maxOccurs='unbounded'>"
         "<xs:element name='m' type='xs:int'/></xs:sequence>",
         true},
        {"",
         "<xs:sequence minOccurs='0'><xs:sequence minOccurs='2' maxOccurs='2'>"
         "<xs:element name='m' type='xs:string'/></xs:sequence></xs:sequence>",
         true},
        {"",
         "<xs:choice minOccurs='0'><xs:sequence><xs:element name='m' type='xs:string'/></xs:sequence>"
         "</xs:choice>",
         true},
        {group, "<xs:sequence><xs:group ref='tns:one' minOccurs='0'/></xs:sequence>", true},
        {"", "<xs:all minOccurs='0'><xs:element name='m' type='xs:string'/></xs:all>", true},
        {substitute, "<xs:sequence minOccurs='0'><xs:element ref='tns:facet'/></xs:sequence>", true},
        // A group that must occur leaves its elements as they are.
        {"", "<xs:sequence minOccurs='1'><xs:element name='m' type='xs:string'/></xs:sequence>", false},
        {group, "<xs:sequence><xs:group ref='tns:one' minOccurs='2' maxOccurs='2'/></xs:sequence>", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.content);
        BuiltModel model({{"a.xsd", schema(row.declarations + "<xs:complexType name='Box'>" + row.content +
                                           "</xs:complexType>")}});
        model.build();
        const ClassInfo& cls = model.cls("Box");
        // Must be an assertion, because the next line reads the first variable and would be
        // invalid for an empty map.
        ASSERT_EQ(1u, cls.variables().size());
        const Variable& member = cls.variables().begin()->second;
        EXPECT_EQ(row.optional, member.optional());
        // The annotation has to follow the flag: it is written as "false" for an optional member
        // and left out for a required one.
        EXPECT_EQ(row.optional ? "false" : "<none>", property(member, "mandatory"));
    }
}

// A reference to the head of a substitution group stands for whichever member of the group a
// document uses. The class therefore gets one member for each concrete element, and these are
// optional because only one of them occurs at a time.
TEST(ClassBuilder, ReferencesToSubstitutionGroupHeadsHoldEachSubstitute)
{
    // An abstract head with a substitute of a substitute, of its own type
    // and of an anonymous one; an abstract member stands for its own.
    const std::string members =
        "<xs:element name='suite' type='xs:string' substitutionGroup='tns:facet'/>"
        "<xs:element name='middle' type='xs:string' abstract='true' substitutionGroup='tns:facet'/>"
        "<xs:element name='deep' substitutionGroup='tns:middle'><xs:complexType><xs:sequence>"
        "<xs:element name='leaf' type='xs:int'/></xs:sequence></xs:complexType></xs:element>";
    // "middle" is abstract and gives no member itself, but "deep" substitutes for it and so is
    // reached from the head through two steps. Together with "suite" this makes two members out of
    // the three elements.
    const std::string abstractHead = "<xs:element name='facet' abstract='true'/>" + members;
    // A head that is not abstract can appear itself, so it comes first, before its substitutes.
    const std::string head = "<xs:element name='facet' type='xs:string'/>" + members;
    // The block attribute forbids substitution, so the same three elements have no effect and only
    // the head is left, as a required member.
    const std::string blocked = "<xs:element name='facet' type='xs:string' block='substitution'/>" + members;
    // The number of concrete elements decides the form. Two or three give optional members even if
    // the reference must occur, and a single one gives a plain member, since there is no choice
    // left. A repeated reference to several uses ordered items, as a repeated choice does. With
    // none the reference is dropped with a warning and the rest of the type is still built, as _a
    // shows.
    expectContent({
        {abstractHead,
         "<xs:sequence><xs:element ref='tns:facet' minOccurs='0'/></xs:sequence>",
         {"_suite?", "_deep?"},
         ""},
        {head, "<xs:all><xs:element ref='tns:facet'/></xs:all>", {"_facet?", "_suite?", "_deep?"}, ""},
        {blocked, "<xs:sequence><xs:element ref='tns:facet'/></xs:sequence>", {"_facet"}, ""},
        // One substitute is the element the reference stands for.
        {"<xs:element name='facet' abstract='true'/>"
         "<xs:element name='suite' type='xs:string' substitutionGroup='tns:facet'/>",
         "<xs:sequence><xs:element ref='tns:facet'/></xs:sequence>",
         {"_suite"},
         ""},
        {abstractHead,
         "<xs:sequence><xs:element ref='tns:facet' maxOccurs='unbounded'/></xs:sequence>",
         {"_content*"},
         "",
         {"_suite?", "_deep?"}},
        {"<xs:element name='facet' abstract='true'/>",
         "<xs:sequence><xs:element ref='tns:facet'/><xs:element name='a' type='xs:int'/></xs:sequence>",
         {"_a"},
         "abstract element facet in Box ({doc}) has no substitute in the documents read; left out"},
    });
}

// Each date and time type has a value type of its own, which says the form
// to its serializers: no annotation is needed.
TEST(ClassBuilder, DateAndTimeMembersHoldTheirOwnTypes)
{
    // Covers the ways a member can come to its type: directly, through a named restriction, as an
    // attribute and as the value of simple content. All of them have to end at the same value
    // type, so "holiday" holds the same one as "day".
    BuiltModel model(
        {{"a.xsd", schema("<xs:simpleType name='Day'><xs:restriction base='xs:date'/></xs:simpleType>"
                          "<xs:complexType name='Call'><xs:sequence>"
                          "<xs:element name='day' type='xs:date'/><xs:element name='at' type='xs:time'/>"
                          "<xs:element name='stamp' type='xs:dateTime'/>"
                          "<xs:element name='holiday' type='tns:Day'/></xs:sequence>"
                          "<xs:attribute name='since' type='xs:date'/></xs:complexType>"
                          // The value of a simple content, as the SOAP
                          // encoding schema declares one for each type.
                          "<xs:complexType name='Clock'><xs:simpleContent><xs:extension base='xs:time'>"
                          "<xs:attribute name='id' type='xs:ID'/></xs:extension></xs:simpleContent>"
                          "</xs:complexType>")}});
    model.build();
    const struct
    {
        const char* cls;
        const char* member;
        const char* type;
    } rows[] = {{"Call", "_day", "SchemaDateValue"},       {"Call", "_at", "SchemaTimeValue"},
                {"Call", "_stamp", "SchemaDateTimeValue"}, {"Call", "_holiday", "SchemaDateValue"},
                {"Call", "_since", "SchemaDateValue"},     {"Clock", "_value", "SchemaTimeValue"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.member);
        const Variable& member = BuiltModel::member(model.cls(row.cls), row.member);
        // The C++ type already tells a date from a time, so the annotation used for types that
        // share a C++ type must not appear.
        EXPECT_EQ("<none>", property(member, "schemaType"));
        EXPECT_EQ(std::string("Kivo::Drovik::") + row.type, member.type().qualifiedName());
    }
}

// A decimal is a double, as a double is: only its annotation tells its
// serializer to write no exponent.
TEST(ClassBuilder, DecimalMembersRecordTheirSchemaType)
{
    // "tip" gets to xs:decimal through a restriction with a facet, and "rate" is a real xs:double
    // for contrast. All three are double in C++.
    BuiltModel model({{"a.xsd", schema("<xs:simpleType name='Money'><xs:restriction base='xs:decimal'>"
                                       "<xs:fractionDigits value='2'/></xs:restriction></xs:simpleType>"
                                       "<xs:complexType name='Bill'><xs:sequence>"
                                       "<xs:element name='total' type='xs:decimal'/>"
                                       "<xs:element name='tip' type='tns:Money'/>"
                                       "<xs:element name='rate' type='xs:double'/></xs:sequence>"
                                       "</xs:complexType>")}});
    model.build();
    const std::pair<const char*, const char*> rows[] = {
        {"_total", "decimal"}, {"_tip", "decimal"}, {"_rate", "<none>"}};
    for (const auto& [name, schemaType] : rows)
    {
        const Variable& member = BuiltModel::member(model.cls("Bill"), name);
        // The annotation names the built-in type at the end of the chain, so _tip says "decimal"
        // and not "Money".
        EXPECT_EQ(schemaType, property(member, "schemaType")) << name;
        EXPECT_EQ("double", member.type().name()) << name;
    }
}

// A named simple type gives no class of its own but an entry that leads to a C++ type. The test
// follows such types into elements, attributes, lists and simple content, where the member may
// hold the alias, the type behind it or a base class.
TEST(ClassBuilder, SimpleTypesBecomeAliasesOfTheirCppTypes)
{
    BuiltModel model(
        {{"a.xsd",
          schema("<xs:simpleType name='Small'><xs:restriction base='xs:int'/></xs:simpleType>"
                 "<xs:simpleType name='Ints'><xs:list itemType='xs:int'/></xs:simpleType>"
                 "<xs:simpleType name='Either'><xs:union memberTypes='xs:long xs:string'/></xs:simpleType>"
                 "<xs:complexType name='Price'><xs:simpleContent><xs:extension base='xs:decimal'>"
                 "<xs:attribute name='currency' type='xs:string'/></xs:extension></xs:simpleContent>"
                 "</xs:complexType>"
                 "<xs:complexType name='Sizes'><xs:simpleContent><xs:extension base='tns:Ints'/>"
                 "</xs:simpleContent></xs:complexType>"
                 "<xs:complexType name='Person'><xs:sequence>"
                 "<xs:element name='b'><xs:simpleType><xs:restriction base='xs:string'>"
                 "<xs:maxLength value='3'/></xs:restriction></xs:simpleType></xs:element>"
                 "<xs:element name='small' type='tns:Small'/>"
                 "<xs:element name='ints' type='tns:Ints'/>"
                 "<xs:element name='lists' type='tns:Ints' maxOccurs='unbounded'/>"
                 "<xs:element name='either' type='tns:Either'/>"
                 "<xs:element name='address'><xs:complexType><xs:sequence>"
                 "<xs:element name='street' type='xs:string'/></xs:sequence></xs:complexType></xs:element>"
                 "</xs:sequence><xs:attribute name='size' type='tns:Small'/></xs:complexType>")}});
    model.build();
    struct Alias
    {
        const char* name;
        const char* qualified;
    };
    // A restriction leads to its base, a list to a vector of its item type and a union to its
    // first member type, here xs:long. The anonymous simple type of the element b is named after
    // the class around it, which gives Person_B; the leading "::" of the first entry comes from an
    // empty C++ namespace.
    for (const Alias& alias : {Alias{"Small", "::int"}, Alias{"Ints", "Kivo::XSD::Types::XSDVector<int>"},
                               Alias{"Either", "Kivo::Int64"}, Alias{"Person_B", "std::string"}})
        EXPECT_EQ(alias.qualified, model.cls(alias.name).type().qualifiedName()) << alias.name;

    // A built-in type like double cannot be a base class, so the value of the simple content
    // becomes the member _value. It takes the order 0, and the attribute follows with 1.
    const ClassInfo& price = model.cls("Price");
    EXPECT_TRUE(price.parent().name().empty());
    const Variable& value = BuiltModel::member(price, "_value");
    EXPECT_EQ(0u, value.order());
    // "inline" says that the value is the text of the element itself and not a child element.
    EXPECT_EQ("true", value.getProperty("inline"));
    EXPECT_EQ("false", value.getProperty("mandatory"));
    EXPECT_EQ("double", value.type().name());
    EXPECT_EQ(1u, BuiltModel::member(price, "_currency").order());

    // A list type is a vector class and can be derived from. Here the class inherits the value, so
    // there is no _value member.
    const ClassInfo& sizes = model.cls("Sizes");
    EXPECT_EQ("Kivo::XSD::Types::XSDVector<int>", sizes.parent().qualifiedName());
    EXPECT_TRUE(sizes.variables().empty());

    const ClassInfo& person = model.cls("Person");
    // An element of a restricted type holds the alias (passed by reference),
    // an attribute of it the built-in type itself (passed by value).
    EXPECT_FALSE(BuiltModel::member(person, "_small").type().valueType());
    EXPECT_EQ(3, returnFlags(person, "getSmall"));
    EXPECT_TRUE(BuiltModel::member(person, "_size").type().valueType());
    EXPECT_EQ(0, returnFlags(person, "getSize"));
    EXPECT_EQ("std::string", BuiltModel::member(person, "_b").type().qualifiedName());
    const Variable& ints = BuiltModel::member(person, "_ints");
    EXPECT_EQ("XSDVector<int>", ints.type().name());
    EXPECT_EQ("kivo/xsd/types/xsdvector.h,", ints.type().header());
    // A list that occurs once still has a second, modifiable getter, because its C++ type is a
    // collection. Its flags are 1 and not 17, since the member itself is not repeated.
    ASSERT_EQ(2u, BuiltModel::methods(person, "getInts").size());
    EXPECT_EQ(1, returnFlags(person, "getInts", 1));
    // A repeated list has one modifiable getter: two would differ only in
    // their result.
    ASSERT_EQ(2u, BuiltModel::methods(person, "getLists").size());
    EXPECT_EQ(17, returnFlags(person, "getLists", 1));
    EXPECT_EQ("Int64", BuiltModel::member(person, "_either").type().name());
    // The anonymous complex type gets a class named after its element alone, unlike the anonymous
    // simple type above, and its annotation keeps the "#" that marks it as anonymous.
    EXPECT_EQ("Address", BuiltModel::member(person, "_address").type().name());
    EXPECT_EQ("#address", model.cls("Address").getProperty("name"));
}

// The second constructor takes the values of the inherited members first, from the root of the
// hierarchy downwards, passes them on to the base constructor and initializes the class's own
// members with the rest.
TEST(ClassBuilder, MemberwiseConstructorsFollowTheHierarchy)
{
    // Employee extends a type of the other namespace and Manager extends Employee, which makes a
    // chain of three classes over two C++ namespaces. The other types are the special cases: a
    // restriction, a list as base, no content at all and a member named like an inherited one.
    BuiltModel model(
        {{"main.xsd",
          schema(
              "<xs:import namespace='{ns2}' schemaLocation='other.xsd'/>"
              "<xs:simpleType name='Ints'><xs:list itemType='xs:int'/></xs:simpleType>"
              "<xs:complexType name='Employee'><xs:complexContent><xs:extension base='o:Person'><xs:sequence>"
              "<xs:element name='salary' type='xs:double'/></xs:sequence></xs:extension></xs:complexContent>"
              "</xs:complexType>"
              "<xs:complexType name='Manager'><xs:complexContent><xs:extension base='tns:Employee'>"
              "<xs:sequence><xs:element name='staff' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='deputy' type='tns:Manager' minOccurs='0'/></xs:sequence>"
              "</xs:extension></xs:complexContent></xs:complexType>"
              "<xs:complexType name='Restricted'><xs:complexContent><xs:restriction base='tns:Employee'>"
              "<xs:sequence><xs:element name='salary' type='xs:double'/></xs:sequence></xs:restriction>"
              "</xs:complexContent></xs:complexType>"
              "<xs:complexType name='Sizes'><xs:simpleContent><xs:extension base='tns:Ints'>"
              "<xs:attribute name='unit' "
              "type='xs:string'/></xs:extension></xs:simpleContent></xs:complexType>"
              "<xs:complexType name='Nothing'/>"
              "<xs:complexType name='Renamed'><xs:complexContent><xs:extension base='o:Person'><xs:sequence>"
              "<xs:element name='name' type='xs:string'/></xs:sequence></xs:extension></xs:complexContent>"
              "</xs:complexType>")},
         {"other.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='{ns2}' "
                       "elementFormDefault='qualified'><xs:complexType name='Person'><xs:sequence>"
                       "<xs:element name='name' type='xs:string'/><xs:element name='age' type='xs:int'/>"
                       "</xs:sequence></xs:complexType></xs:schema>"}});
    model.build();
    // The expected memberwise constructor of one class; parameters and flags run in parallel.
    struct Expected
    {
        const char* cls;
        std::vector<std::string> parameters;
        std::vector<int> flags;
        std::vector<std::string> initializers;
    };
    // For Manager, name, age and salary go to Employee as one call, and Employee passes the first
    // two on to Person. The base is written with its namespace only where that differs, as in
    // Other::Person. Restricted names salary again but adds no member, so it has just the
    // parameters of its base, and the vector under Sizes gets none. The parameter for _deputy has
    // the flags 4, without the 3 that an accessor adds to a pointer member.
    const Expected cases[] = {
        {"Employee", {"name", "age", "salary"}, {3, 0, 0}, {"Other::Person(name, age)", "_salary(salary)"}},
        {"Manager",
         {"name", "age", "salary", "staff", "deputy"},
         {3, 0, 0, 19, 4},
         {"Employee(name, age, salary)", "_staff(staff)", "_deputy(deputy)"}},
        {"Restricted", {"name", "age", "salary"}, {3, 0, 0}, {"Employee(name, age, salary)"}},
        {"Sizes", {"unit"}, {3}, {"_unit(unit)"}},
        // A member named like one of the base gets a parameter of its own.
        {"Renamed", {"name", "age", "name2"}, {3, 0, 3}, {"Other::Person(name, age)", "_name(name2)"}},
    };
    for (const Expected& c : cases)
    {
        SCOPED_TRACE(c.cls);
        const ClassInfo& cls = model.cls(c.cls);
        // The constructor at index 1 is read next, so the test of this class cannot go on without
        // it.
        ASSERT_EQ(2u, cls.constructors().size());
        const Constructor& constr = cls.constructors()[1];
        // Names and flags are collected into plain vectors, so that one comparison covers both
        // their number and their order.
        std::vector<std::string> names;
        std::vector<int> flags;
        for (const auto& entry : constr.parameters())
        {
            names.push_back(entry.second.name());
            flags.push_back(entry.second.flags());
        }
        EXPECT_EQ(c.parameters, names);
        EXPECT_EQ(c.flags, flags);
        EXPECT_EQ(c.initializers, constr.initializers());
    }
    // Without members a memberwise constructor would have no parameters and so repeat the default
    // constructor.
    EXPECT_EQ(1u, model.cls("Nothing").constructors().size());
    // The imported Person is a root class with members of its own, so it has both constructors.
    EXPECT_EQ(2u, model.cls("Person", true).constructors().size());
}

// Covers the names and references that could collide or never end: three types that map to one
// class name, base types and groups that refer to themselves, and a namespace without settings.
// Some of these have a valid result, and the others must end in an exception with a useful
// message.
TEST(ClassBuilder, ClashingClassNamesAreNumberedAndLoopingBasesStopTheBuild)
{
    BuiltModel clash({{"a.xsd", schema("<xs:complexType name='Order'/><xs:element name='OrderType'>"
                                       "<xs:complexType/></xs:element><xs:complexType name='OrderType'/>")}});
    // An element and a complex type may share a name in a schema, so the name OrderType is used
    // twice; with the suffix removed, all three types would be called Order.
    clash.build();
    // In the order of the schema's type names: "#OrderType", "Order", "OrderType".
    EXPECT_EQ("#OrderType", clash.cls("Order").getProperty("name"));
    // The first type handled keeps the plain name and the later ones get _2 and _3. "#" sorts
    // before letters, so the element's anonymous type comes first.
    EXPECT_EQ("Order", clash.cls("Order_2").getProperty("name"));
    EXPECT_EQ("OrderType", clash.cls("Order_3").getProperty("name"));

    // A extends B and B extends A. The document itself can be written and the model constructed;
    // the failure belongs to build(), which is why only that call stands inside the lambda.
    BuiltModel loop(
        {{"a.xsd", schema("<xs:complexType name='A'><xs:complexContent><xs:extension base='tns:B'/>"
                          "</xs:complexContent></xs:complexType>"
                          "<xs:complexType name='B'><xs:complexContent><xs:extension base='tns:A'/>"
                          "</xs:complexContent></xs:complexType>")}});
    Kivo::Test::expectThrows<Kivo::XSD::Types::XSDException>([&] { loop.build(); },
                                                             "The chain of base types of A loops");
    BuiltModel simpleLoop(
        {{"a.xsd", schema("<xs:simpleType name='S'><xs:restriction base='tns:T'/></xs:simpleType>"
                          "<xs:simpleType name='T'><xs:restriction base='tns:S'/></xs:simpleType>")}});
    // Simple types have the same kind of loop. Only the type of the exception is checked, not its
    // text.
    EXPECT_THROW(simpleLoop.build(), Kivo::XSD::Types::XSDException);

    // A group whose element's anonymous type refers to the group again is
    // finite: the element ends it, its class holding itself by pointer.
    BuiltModel groupLoop(
        {{"a.xsd", schema("<xs:group name='Item'><xs:sequence><xs:element name='text'><xs:complexType>"
                          "<xs:sequence><xs:group ref='tns:Item' minOccurs='0'/></xs:sequence>"
                          "</xs:complexType></xs:element></xs:sequence></xs:group>"
                          "<xs:complexType name='Doc'><xs:sequence><xs:group ref='tns:Item'/></xs:sequence>"
                          "</xs:complexType>")}});
    // This build has to finish: the class Text is entered once and then found again by the
    // reference inside it.
    groupLoop.build();
    EXPECT_EQ(std::vector<std::string>{"_text"}, memberShapes(groupLoop.cls("Doc")));
    // The same element is required in Doc and optional in Text, because only the inner group
    // reference has minOccurs 0.
    EXPECT_EQ(std::vector<std::string>{"_text?"}, memberShapes(groupLoop.cls("Text")));
    // An object cannot contain a value of its own class, so the member has to be a pointer.
    EXPECT_EQ(Variable::VF_SHAREDPTR, BuiltModel::member(groupLoop.cls("Text"), "_text").flags());
    // A group that holds itself directly would expand without end.
    BuiltModel directLoop(
        {{"a.xsd", schema("<xs:group name='Item'><xs:sequence>"
                          "<xs:element name='a' type='xs:string'/>"
                          "<xs:group ref='tns:Item' minOccurs='0'/></xs:sequence></xs:group>"
                          "<xs:complexType name='Doc'><xs:sequence><xs:group ref='tns:Item'/>"
                          "</xs:sequence></xs:complexType>")}});
    // Here no element with a type of its own stands between the group and its reference. The
    // minOccurs of 0 does not help, because the group is expanded while the class is built,
    // whatever a document contains.
    Kivo::Test::expectThrows<Kivo::NotImplementedException>(
        [&] { directLoop.build(); }, "model group Item that contains itself is not supported");

    BuiltModel unmapped({{"a.xsd", schema("<xs:complexType name='A'/>")}});
    Kivo::Test::expectThrows<Kivo::NotFoundException>(
        [&] {
            // The map names a namespace that the document does not use, so the one it does use has
            // no settings.
            unmapped.build({{"urn:elsewhere", "X"}});
        },
        "No C++ mapping for schema target namespace \"" + unmapped.ns +
            "\" defined. Add a <schema targetNamespace=\"" + unmapped.ns +
            "\"> element to the code generator configuration containing at least a <namespace> "
            "element to fix this error.");
}

// Wildcards become members in the place where they stand: xs:any among the elements and
// xs:anyAttribute among the attributes, which come first. In repeated or mixed content the element
// wildcard becomes one more alternative of the items.
TEST(ClassBuilder, WildcardsAreHeldWhereTheyOccur)
{
    const char* const a = "<xs:element name='a' type='xs:string'/>";
    // In the first case the attribute wildcard leads although the schema puts it last, and it is
    // optional as a type may have no further attributes. Mixed content needs ordered items even
    // for a group that occurs once, because text can stand before, between and after the elements;
    // the items then have _text beside _a or _any. The last case has two attribute wildcards, one
    // of them from an attribute group, and still a single member.
    expectContent({
        {"",
         std::string("<xs:sequence>") + a + "<xs:any maxOccurs='unbounded'/></xs:sequence><xs:anyAttribute/>",
         {"_anyAttributes?", "_a", "_any*"},
         ""},
        {"", "<xs:sequence><xs:any namespace='##other' minOccurs='0'/></xs:sequence>", {"_any?"}, ""},
        // Among other elements of a repeated choice, an alternative of its
        // items.
        {"",
         std::string("<xs:choice maxOccurs='unbounded'>") + a + "<xs:any/></xs:choice>",
         {"_content*"},
         "",
         {"_a?", "_any?"}},
        // Mixed content: items of the elements and of the runs of text
        // between them, in document order (a VOTable DESCRIPTION).
        {"",
         "<xs:sequence><xs:any minOccurs='0' maxOccurs='unbounded' processContents='skip'/></xs:sequence>",
         {"_content*"},
         "",
         {"_any?", "_text?"},
         true},
        {"", std::string("<xs:sequence>") + a + "</xs:sequence>", {"_content*"}, "", {"_a?", "_text?"}, true},
        // One map for the wildcards of the type and of its attribute groups.
        {"<xs:attributeGroup name='open'><xs:anyAttribute namespace='##other'/></xs:attributeGroup>",
         "<xs:attributeGroup ref='tns:open'/><xs:anyAttribute/>",
         {"_anyAttributes?"},
         ""},
    });
    // The shapes above show only names, so the types and annotations of both wildcard members are
    // checked on a separate model.
    BuiltModel model({{"a.xsd", schema("<xs:complexType name='Box'><xs:sequence><xs:any/></xs:sequence>"
                                       "<xs:anyAttribute/></xs:complexType>")}});
    model.build();
    const struct
    {
        const char* member;
        const char* type;
        const char* content;
    } rows[] = {{"_any", "AnyElement", "any"}, {"_anyAttributes", "AnyAttributes", "anyAttributes"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.member);
        const Variable& var = BuiltModel::member(model.cls("Box"), row.member);
        EXPECT_EQ(row.type, var.type().name());
        EXPECT_EQ("Kivo::Drovik", var.type().cppNamespace());
        EXPECT_EQ("kivo/drovik/anycontent.h", var.type().header());
        // The "content" annotation tells the two kinds apart, and "inline" says that neither has
        // an element of its own name around it.
        EXPECT_EQ(row.content, property(var, "content"));
        EXPECT_EQ("true", property(var, "inline"));
        // _anyAttributes must not be marked as "attr" like a normal attribute, since it is not an
        // attribute called anyAttributes.
        EXPECT_EQ("<none>", property(var, "type"));
    }
}

// A derived type with mixed content keeps its members but has no place for the text between them.
// The same document is built twice: by default this gives a warning, and with refuseUnheld it
// stops the build.
TEST(ClassBuilder, ContentTheClassesDoNotHoldIsNamedWithItsLine)
{
    const std::string text = schema(
        "\n<xs:complexType name='Box' mixed='true'><xs:complexContent><xs:extension base='tns:Base'>\n"
        "<xs:sequence><xs:element name='a' type='xs:string'/>\n"
        "<xs:any namespace='##other' processContents='lax'/></xs:sequence>\n"
        "<xs:anyAttribute/></xs:extension></xs:complexContent></xs:complexType>"
        "<xs:complexType name='Base'><xs:sequence><xs:element name='z' type='xs:string'/></xs:sequence>"
        "</xs:complexType>");
    BuiltModel model({{"a.xsd", text}});
    model.build();
    // The message puts the location of the document between angle brackets, and that location
    // depends on the temporary directory of this model.
    const std::string doc = "<" +
                            Kivo::XSD::Types::TypesManager::instance().locationOf(
                                Kivo::XSD::Types::TypesManager::instance().getSchema(model.ns)) +
                            ">";
    // The wildcards are held; the text of a derived type's mixed content is
    // not.
    const std::vector<std::string> expected = {
        "mixed content in Box (" + doc +
            ", line 2) is not held by the class: what it allows is dropped when an instance is read",
    };
    // Comparing the whole list also proves that the two wildcards of the type give no warnings.
    EXPECT_EQ(expected, model.warnings());
    // Despite mixed='true' there is no _content member: the elements are held as in an ordinary
    // derived type. The inherited z is missing because the list shows only the class's own
    // members.
    EXPECT_EQ((std::vector<std::string>{"_anyAttributes?", "_a", "_any"}), memberShapes(model.cls("Box")));

    BuiltModel refusing({{"a.xsd", text}});
    // Has to be set before build(), which hands the flag to the generator it creates.
    refusing.refuseUnheld = true;
    try
    {
        refusing.build();
        // Reached only if the build goes through; without this line a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "built";
    }
    catch (const Kivo::NotImplementedException& exc)
    {
        // The location stands in the middle of the message, so the parts before and after it are
        // looked for separately. The second part names the command line option, which tells the
        // user why the run stopped.
        EXPECT_NE(std::string::npos, exc.message().find("mixed content in Box (<file://"));
        EXPECT_NE(std::string::npos, exc.message().find(", line 2) is not held by the class (refused with "
                                                        "--refuse-unheld)"));
    }
}

// An xs:anyURI is text, as an xs:string is: its annotation tells its
// serializer to collapse white space when reading.
TEST(ClassBuilder, AnyURIMembersAreTextAndRecordTheirSchemaType)
{
    // Uses the type directly, through a restriction and as an attribute; the xs:string element is
    // the control that must stay without annotation.
    BuiltModel model({{"a.xsd", schema("<xs:simpleType name='Home'><xs:restriction base='xs:anyURI'/>"
                                       "</xs:simpleType><xs:complexType name='Card'><xs:sequence>"
                                       "<xs:element name='web' type='xs:anyURI'/>"
                                       "<xs:element name='home' type='tns:Home'/>"
                                       "<xs:element name='name' type='xs:string'/></xs:sequence>"
                                       "<xs:attribute name='ref' type='xs:anyURI'/></xs:complexType>")}});
    model.build();
    const std::pair<const char*, const char*> rows[] = {
        {"_web", "anyURI"}, {"_home", "anyURI"}, {"_name", "<none>"}, {"_ref", "anyURI"}};
    for (const auto& [name, schemaType] : rows)
    {
        const Variable& member = BuiltModel::member(model.cls("Card"), name);
        EXPECT_EQ(schemaType, property(member, "schemaType")) << name;
        // All four have the same C++ type, so the annotation is the only thing that tells the URI
        // members from plain text.
        EXPECT_EQ("std::string", member.type().qualifiedName()) << name;
    }
}

// The built-in types held as text, and types restricting them, tell their
// serializers which white space rule and lexical space they have; xs:string
// keeps its text as it stands and a list is no such type.
TEST(ClassBuilder, TextTypeMembersRecordTheirSchemaType)
{
    // The names as XML Schema spells them; the loops below use each one as a type, as part of a
    // member name and as the expected annotation.
    const char* const types[] = {"duration", "gYearMonth", "gYear",  "gMonthDay", "gDay",
                                 "gMonth",   "hexBinary",  "QName",  "NOTATION",  "normalizedString",
                                 "token",    "language",   "Name",   "NCName",    "NMTOKEN",
                                 "ID",       "IDREF",      "ENTITY", "anyURI"};
    std::string elements;
    // With the "m" in front, making the first letter lower case does not touch the type's own
    // spelling: ID becomes the member _mID, and Name does not turn into _name.
    for (const char* type : types)
        elements += std::string("<xs:element name='m") + type + "' type='xs:" + type + "'/>";
    BuiltModel model({{"a.xsd", schema("<xs:simpleType name='Code'><xs:restriction base='xs:token'>"
                                       "<xs:maxLength value='8'/></xs:restriction></xs:simpleType>"
                                       "<xs:complexType name='Card'><xs:sequence>" +
                                       elements +
                                       "<xs:element name='code' type='tns:Code'/>"
                                       "<xs:element name='text' type='xs:string'/>"
                                       "<xs:element name='words' type='xs:NMTOKENS'/></xs:sequence>"
                                       "<xs:attribute name='span' type='xs:duration'/></xs:complexType>")}});
    model.build();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char* type : types)
        rows.emplace_back(std::string("_m") + type, type);
    // Four more rows for what the list does not cover: a restriction, which records its built-in
    // base; xs:string and a list type, which record nothing; and an attribute, which is treated
    // like an element.
    rows.insert(rows.end(),
                {{"_code", "token"}, {"_text", "<none>"}, {"_words", "<none>"}, {"_span", "duration"}});
    // The member name goes into the message, because a bare difference between two type names
    // would not show which of the rows failed.
    for (const auto& [name, schemaType] : rows)
        EXPECT_EQ(schemaType, property(BuiltModel::member(model.cls("Card"), name), "schemaType")) << name;
}
