/*
 * Pins down the rules that the in-memory model of a generated class keeps, without writing any
 * code to disk. Each test builds small model objects and checks either the value read back or the
 * exception thrown by a call that breaks a rule. The tests share nothing but one constant type.
 */
#include "kivo/exception.h"
#include "kivo/xsd/codegen/classinfo.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::CodeGen;

namespace
{

const TypeInfo STRING_TYPE("string", "std", "http://www.w3.org/2001/XMLSchema", "string", true, false, false);

} // namespace

TEST(CodeModel, PropertiesKeepTheFirstValueAndReportMissingKeys)
{
    PropertyHolder holder;
    holder.setProperty("name", "first");
    holder.setProperty("name", "second");
    // Set last, yet found first at begin(): properties run in key order, not in the order they
    // were set. An empty value still counts as set.
    holder.setProperty("a", "");
    EXPECT_EQ("first", holder.getProperty("name"));
    EXPECT_EQ("a", holder.properties().begin()->first);
    EXPECT_THROW(holder.getProperty("missing"), Kivo::NotFoundException);
}

TEST(CodeModel, TypeInfoQualifiesAndOrdersByNameThenNamespace)
{
    // A type without a namespace is qualified from the global scope, hence the leading colons.
    const TypeInfo plain("int", "", "x", "", true, false, true);
    EXPECT_EQ("::int", plain.qualifiedName());
    EXPECT_EQ("std::string", STRING_TYPE.qualifiedName());
    EXPECT_FALSE(STRING_TYPE.optional());
    const TypeInfo a("Item", "A", "", "", false, false, false);
    const TypeInfo b("Item", "B", "", "", false, false, false);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // The name decides before the namespace: "Item" sorts before "int" because 'I' is 73 and 'i'
    // is 105 in ASCII, although int's empty namespace would sort before "A".
    EXPECT_FALSE(plain < a);
    EXPECT_TRUE(a < plain);
    // Differs from a in all but name and namespace, and still neither sorts before the other, so
    // an ordered container using this comparison treats them as one key.
    const TypeInfo sameAsA("Item", "A", "other", "other.h", true, true, true);
    EXPECT_FALSE(a < sameAsA || sameAsA < a);
}

TEST(CodeModel, FreshClassHasVirtualDestructorAndNoBaseOrConstructor)
{
    const ClassInfo cls("Person", "Sample", "urn:sample", "Person.h", "");
    EXPECT_TRUE(cls.parent().name().empty());
    EXPECT_TRUE(cls.constructors().empty());
    EXPECT_EQ("~Person", cls.destructor().name());
    EXPECT_TRUE(cls.destructor().isVirtual());
    EXPECT_EQ(Variable::ACC_PUBLIC, cls.destructor().access());
    EXPECT_EQ("Sample::Person", cls.type().qualifiedName());
}

TEST(CodeModel, OrderValuesAndNamesAreChecked)
{
    ClassInfo cls("Person", "", "", "Person.h", "");
    cls.addVariable(Variable("_name", STRING_TYPE, Variable::ACC_PRIVATE, 0, 0, false, false));
    // Order 0 is already taken by _name. Numbering by the current count of variables, which would
    // give 1 here, avoids the clash.
    EXPECT_THROW(cls.addVariable(Variable("_other", STRING_TYPE, Variable::ACC_PRIVATE, 0, 0, false, false)),
                 Kivo::AssertionViolationException);
    EXPECT_THROW(MethodInfo("", Variable::ACC_PUBLIC), Kivo::AssertionViolationException);

    MethodInfo method("setName", Variable::ACC_PUBLIC);
    method.addParameter(Parameter("val", STRING_TYPE, 0, 3, false, false, false));
    EXPECT_THROW(method.addParameter(Parameter("x", STRING_TYPE, 0, 3, false, false, false)),
                 Kivo::AssertionViolationException);

    // A constructor is tied to the class it was made for, so Person refuses one made for Other.
    const ClassInfo other("Other", "", "", "Other.h", "");
    EXPECT_THROW(cls.addConstructor(Constructor(other, Variable::ACC_PUBLIC)),
                 Kivo::AssertionViolationException);
}

TEST(CodeModel, OverloadsKeepTheirOrderAndCopiesShareTheReturnValue)
{
    ClassInfo cls("Person", "", "", "Person.h", "");
    MethodInfo constGetter("getItems", Variable::ACC_PUBLIC, true);
    constGetter.addCode("return _items;");
    MethodInfo getter("getItems", Variable::ACC_PUBLIC, false);
    // The Parameter is handed over as a raw pointer and not deleted here; the copy below ends up
    // pointing at this same object.
    getter.setReturnParameter(new Parameter("", STRING_TYPE, 0, 1, false, false, false));
    cls.addMethod(MethodInfo("aaa", Variable::ACC_PUBLIC));
    cls.addMethod(constGetter);
    cls.addMethod(getter);
    // Equal keys lie side by side in the order they were added, so the const getter comes first.
    auto range = cls.methods().equal_range("getItems");
    // Fatal on failure, because the lines below dereference both entries of the range.
    ASSERT_EQ(2, std::distance(range.first, range.second));
    EXPECT_TRUE(range.first->second.isConst());
    EXPECT_FALSE(std::next(range.first)->second.isConst());

    const MethodInfo copy(getter);
    EXPECT_EQ(copy.returnParameter().get(), getter.returnParameter().get());
}

TEST(CodeModel, InitialisersAndCodeLinesAreTrimmed)
{
    const ClassInfo cls("Person", "", "", "Person.h", "");
    Constructor constr(cls, Variable::ACC_PUBLIC);
    // Outer blanks go first and then a single trailing comma, so "_a(1),," ends as "_a(1),".
    constr.addInitializer("  _a(1),, ");
    constr.addInitializer("_b(2)");
    constr.addCode("\t x = 1;  ");
    ASSERT_EQ(2u, constr.initializers().size());
    EXPECT_EQ("_a(1),", constr.initializers()[0]);
    EXPECT_EQ("_b(2)", constr.initializers()[1]);
    EXPECT_EQ("x = 1;", constr.code().front());
}
