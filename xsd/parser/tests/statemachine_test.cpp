/*
 * Checks the tables that decide how an XSD or WSDL element is parsed. One lookup, state(), turns a
 * namespace, a local name and the parent's state into the state of the new element; the other,
 * stateInfo(), returns the record of a state, which tells what children it allows and which
 * handler starts it. The tests drive both mostly from rows of input and expected result, with
 * ST_INUNINITIALIZED as the answer for no match. A last test pins the spelling of a few constants.
 */
#include "kivo/exception.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/statemachine.h"

#include <gtest/gtest.h>

using Kivo::XSD::Parser::Constants;
using Kivo::XSD::Parser::StateMachine;

namespace
{

// A local name alone does not identify an element: "element" below ST_INSCHEMA gives ST_INELEMENT
// with XS but no state with WSDL, so the rows below carry a namespace with the name.
const std::string& XS = Constants::XSD_NAMESPACE_URI;
const std::string& WSDL = Constants::WSDL_NAMESPACE_URI;
const std::string& SOAP = Constants::SOAP_NAMESPACE_URI;
const std::string& SOAP12 = Constants::SOAP12_NAMESPACE_URI;

TEST(StateMachineTest, LookupByNamespaceNameAndParent)
{
    struct Case
    {
        std::string ns;
        std::string name;
        // State of the enclosing element. It decides between rows that share a name: restriction
        // leads to three different states below complexContent, simpleContent and simpleType,
        // while extension below the last two ends in the same ST_INSIMPLEEXTENSION.
        StateMachine::State parent;
        StateMachine::State expected;
    };
    const Case cases[] = {
        {XS, "element", StateMachine::ST_INSCHEMA, StateMachine::ST_INELEMENT},
        {WSDL, "element", StateMachine::ST_INSCHEMA, StateMachine::ST_INUNINITIALIZED},
        {XS, "restriction", StateMachine::ST_INCOMPLEXCONTENT, StateMachine::ST_INCOMPLEXRESTRICTION},
        {XS, "restriction", StateMachine::ST_INSIMPLECONTENT, StateMachine::ST_INSIMPLECONTENTRESTRICTION},
        {XS, "restriction", StateMachine::ST_INSIMPLETYPE, StateMachine::ST_INSIMPLETYPERESTRICTION},
        {XS, "extension", StateMachine::ST_INCOMPLEXCONTENT, StateMachine::ST_INCOMPLEXEXTENSION},
        {XS, "extension", StateMachine::ST_INSIMPLECONTENT, StateMachine::ST_INSIMPLEEXTENSION},
        {XS, "extension", StateMachine::ST_INSIMPLETYPE, StateMachine::ST_INSIMPLEEXTENSION},
        {XS, "cr", StateMachine::ST_INCOMPLEXTYPE, StateMachine::ST_INCOMPLEXRESTRICTION},
        {SOAP12, "header", StateMachine::ST_ININPUT, StateMachine::ST_INSOAP12HEADER},
        {SOAP, "header", StateMachine::ST_ININPUT, StateMachine::ST_INSOAPHEADER},
        {SOAP12, "address", StateMachine::ST_INPORT, StateMachine::ST_INUNINITIALIZED},
        {XS, "##any", StateMachine::ST_INAPPINFO, StateMachine::ST_INMETAANY},
        {WSDL, "operation", StateMachine::ST_INBINDING, StateMachine::ST_INOPERATION},
    };
    StateMachine machine;
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, machine.state(c.ns, c.name, c.parent)) << c.ns << c.name;
}

// restriction and extension elsewhere, or in another namespace (foreign
// content may use any name), have no state and are no assertion.
TEST(StateMachineTest, DerivationNamesOutsideTheirParentsHaveNoState)
{
    StateMachine machine;
    EXPECT_EQ(StateMachine::ST_INUNINITIALIZED, machine.state(XS, "restriction", StateMachine::ST_INAPPINFO));
    // ST_INMETAANY allows arbitrary children, yet that permission gives the child no state of its
    // own.
    EXPECT_EQ(StateMachine::ST_INUNINITIALIZED,
              machine.state("urn:x", "extension", StateMachine::ST_INMETAANY));
    // ST_INSIMPLETYPE does take an XS restriction, so here the namespace alone causes the miss.
    EXPECT_EQ(StateMachine::ST_INUNINITIALIZED,
              machine.state(WSDL, "restriction", StateMachine::ST_INSIMPLETYPE));
    EXPECT_EQ(StateMachine::ST_INUNINITIALIZED,
              machine.state("", "extension", StateMachine::ST_INDOCUMENTATION));
    // The machine holds no per-call state and stays usable.
    EXPECT_EQ(StateMachine::ST_INSCHEMA, machine.state(XS, "schema", StateMachine::ST_INDOCUMENT));
}

// Permission is a separate question from lookup: state() maps an XS extension below
// ST_INSIMPLETYPE to ST_INSIMPLEEXTENSION, yet isAllowed() refuses that same child. A change to
// one answer needs its own look at the other.
TEST(StateMachineTest, AllowedChildren)
{
    struct Case
    {
        // State of the enclosing element; ns and name describe the child that asks to be let in.
        StateMachine::State state;
        std::string ns;
        std::string name;
        bool allowed;
    };
    const Case cases[] = {
        {StateMachine::ST_INSOAP12HEADER, SOAP12, "headerfault", true},
        {StateMachine::ST_INSOAP12HEADER, SOAP, "headerfault", false},
        {StateMachine::ST_INSOAPHEADER, SOAP, "headerfault", true},
        {StateMachine::ST_INSEQUENCE, XS, "attribute", false},
        {StateMachine::ST_INSEQUENCE, XS, "any", true},
        {StateMachine::ST_INDEFINITIONS, WSDL, "import", false},
        {StateMachine::ST_INDEFINITIONS, XS, "documentation", true},
        {StateMachine::ST_INDOCUMENT, XS, "schema", true},
        {StateMachine::ST_INDOCUMENT, XS, "element", false},
        {StateMachine::ST_INSIMPLETYPE, XS, "extension", false},
        {StateMachine::ST_INUNINITIALIZED, XS, "schema", false},
        {StateMachine::ST_INAPPINFO, "urn:foreign", "anything", true},
    };
    StateMachine machine;
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, machine.stateInfo(c.state).isAllowed(c.ns, c.name)) << c.state << " " << c.name;
}

TEST(StateMachineTest, AnyChildStatesAndRecords)
{
    StateMachine machine;
    const StateMachine::State anyStates[] = {StateMachine::ST_INAPPINFO,
                                             StateMachine::ST_INDOCUMENTATION,
                                             StateMachine::ST_INMETAANY,
                                             StateMachine::ST_INOPERATION,
                                             StateMachine::ST_INWSDLDOCUMENTATION,
                                             StateMachine::ST_ININPUT,
                                             StateMachine::ST_INOUTPUT,
                                             StateMachine::ST_INFAULT,
                                             StateMachine::ST_INBINDING,
                                             StateMachine::ST_INSERVICE,
                                             StateMachine::ST_INPORT};
    int anyCount = 0;
    // Walks the records by number, which needs the enumerators to run from 0 to ST_INSIMPLETYPE
    // without gaps. A state added after that one goes unvisited until the bound is moved.
    for (int s = 0; s <= StateMachine::ST_INSIMPLETYPE; ++s)
    {
        const StateMachine::StateInfo& info = machine.stateInfo(static_cast<StateMachine::State>(s));
        // A record stored in the wrong place shows up here, because it must carry the number it
        // was fetched by.
        EXPECT_EQ(s, info.state);
        if (info.allowsAny())
            ++anyCount;
    }
    // The loop below proves that the 11 listed states allow any child; a total of 11 proves that
    // no other state in the range does. A new state of this kind needs both the list and the
    // number changed.
    EXPECT_EQ(11, anyCount);
    for (StateMachine::State s : anyStates)
        EXPECT_TRUE(machine.stateInfo(s).allowsAny()) << s;
    // The SOAP 1.2 rows share their handlers with the SOAP 1.1 rows.
    EXPECT_TRUE(machine.stateInfo(StateMachine::ST_INSOAP12BODY).startHandler ==
                machine.stateInfo(StateMachine::ST_INSOAPBODY).startHandler);
}

// XML names are case-sensitive, so a constant such as "whiteSpace" written with a small s would no
// longer match the element it stands for.
TEST(ConstantsTest, CaseOfNamesAndEmptyString)
{
    EXPECT_EQ("appinfo", Constants::XSD_APPINFO);
    EXPECT_EQ("whiteSpace", Constants::XSD_WHITESPACE);
    EXPECT_EQ("Action", Constants::WSA_ACTION);
    EXPECT_TRUE(Constants::XSD_EMPTY_STRING.empty());
    EXPECT_EQ(':', Constants::XSD_COLONCHAR);
    EXPECT_EQ(Constants::XSD_METAANY, Constants::XSD_DOUBLEHASH_ANY);
}

} // namespace
