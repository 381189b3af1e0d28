/*
 * Checks the in-memory model of a service description without any XML or files. It covers the
 * values of new objects and the settings they refuse, what a copy shares with its original, how
 * list and range restrictions judge and print values, and the mapping from UPnP data types to C++
 * types.
 */
#include "kivo/upnp/devicecompiler/service.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

using namespace Kivo::UPnP::DeviceCompiler;

TEST(ServiceModel, NewValuesAndInvariants)
{
    Action action;
    EXPECT_FALSE(action.isOptional());
    EXPECT_FALSE(action.hasReturnValue());
    EXPECT_TRUE(action.arguments().empty());
    Argument in;
    // A new argument does not have the direction DIR_RETURN, which setReturnValue requires.
    EXPECT_THROW(action.setReturnValue(in), Kivo::AssertionViolationException);
    Argument ret;
    ret.setDirection(Argument::DIR_RETURN);
    ret.setName("r");
    action.setReturnValue(ret);
    Action copy(action);
    // Equal addresses: a copied action shares the return value object with the original, so a
    // change made through one would show in the other.
    EXPECT_EQ(&action.returnValue(), &copy.returnValue());

    StateVariable var(true);
    EXPECT_TRUE(var.restriction()->isValid("anything"));
    EXPECT_EQ("", var.restriction()->toString());
    // Refusing null means a variable keeps a restriction object, so it can be used without a check
    // as in the lines above.
    EXPECT_THROW(var.setRestriction(Restriction::Ptr()), Kivo::NullPointerException);

    Service service;
    EXPECT_EQ(1, service.major());
    EXPECT_EQ(0, service.minor());
    EXPECT_THROW(service.setMajor(0), Kivo::AssertionViolationException);
    EXPECT_THROW(service.setMinor(-1), Kivo::AssertionViolationException);
    service.actions().push_back(action);
    // Unlike the shared return value, the list of actions is copied: emptying it in the copy
    // leaves the original with its one action.
    Service other(service);
    other.actions().clear();
    EXPECT_EQ(1u, service.actions().size());
}

TEST(ServiceModel, Restrictions)
{
    Kivo::AutoPtr<ListRestriction> pList = new ListRestriction;
    EXPECT_EQ("[]", pList->toString());
    // Inserted as b, a but printed as a, b: the order of insertion is not kept.
    pList->values().insert("b");
    pList->values().insert("a");
    EXPECT_EQ("[a|b]", pList->toString());
    EXPECT_TRUE(pList->isValid("a"));
    // Values are compared exactly, with no trimming of white space.
    EXPECT_FALSE(pList->isValid(" a"));

    Kivo::AutoPtr<RangeRestriction> pRange = new RangeRestriction;
    EXPECT_EQ("[-2147483648-2147483647]", pRange->toString());
    pRange->setMinimum(0);
    pRange->setMaximum(10);
    pRange->setStep(3);
    // A refused step leaves the earlier one in force, as the next line checks.
    EXPECT_THROW(pRange->setStep(0), Kivo::AssertionViolationException);
    EXPECT_EQ(3, pRange->step());
    EXPECT_EQ("[0-10]", pRange->toString());
    // Steps are counted down from the maximum: with 0 to 10 and step 3 the valid values are 10, 7,
    // 4 and 1, so the minimum itself is not among them. -2 would be the next step but lies below
    // the range. Text that is no number is invalid and does not throw.
    const struct
    {
        const char* value;
        bool valid;
    } cases[] = {{"10", true}, {"7", true},   {"4", true},   {"1", true},  {"0", false},
                 {"3", false}, {"11", false}, {"-2", false}, {"x", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, pRange->isValid(c.value)) << c.value;
}

TEST(ServiceModel, DataTypeTable)
{
    const struct
    {
        const char* upnp;
        const char* cpp;
    } cases[] = {
        {"string", "std::string"},
        {"uri", "Kivo::URI"},
        {"ui1", "Kivo::UInt8"},
        {"i1", "Kivo::Int8"},
        {"ui2", "Kivo::UInt16"},
        {"i2", "Kivo::Int16"},
        {"ui4", "Kivo::UInt32"},
        {"i4", "Kivo::Int32"},
        {"ui8", "Kivo::UInt64"},
        {"i8", "Kivo::Int64"},
        {"int", "Kivo::Int32"},
        {"r4", "float"},
        {"float", "float"},
        {"double", "double"},
        {"r8", "double"},
        {"number", "double"},
        {"fixed", "double"},
        {"boolean", "bool"},
        {"char", "char"},
        {"date", "Kivo::DateTime"},
        {"dateTime", "Kivo::DateTime"},
        {"dateTime.tz", "Kivo::DateTime"},
        {"time", "Kivo::DateTime"},
        {"time.tz", "Kivo::DateTime"},
        {"bin.base64", "std::string"},
        {"bin.hex", "std::string"},
        {"uuid", "std::string"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cpp, mapDataType(c.upnp)) << c.upnp;
    // Names must match exactly: upper case or a trailing blank is enough to be refused, and the
    // message repeats the name unchanged.
    for (const char* bad : {"UI1", "fixed.14.4", "", "ui4 "})
    {
        try
        {
            mapDataType(bad);
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // with the remaining names.
            ADD_FAILURE() << bad;
        }
        catch (const Kivo::DataFormatException& exc)
        {
            EXPECT_EQ(std::string("Illegal data type: ") + bad, exc.message());
        }
    }
}
