/*
 * Feeds hand-built class models to the writer and checks the files it leaves in a temporary
 * directory. The helpers at the top make the settings, the members and a map of sample classes;
 * the tests then compare the output with golden files, search it for particular lines, or expect
 * an exception. Several tests also run the result through a syntax-only compile, since text can
 * match an expectation and still not be valid C++. Members have to be added to a class before
 * anything that looks them up by index.
 */
#include "generatedcode.h"
#include "kivo/exception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/cppwriter.h"
#include "kivo/xsd/codegen/utility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Kivo::XSD::CodeGen;
using Kivo::Test::TemporaryDirectory;

namespace
{

const std::string NS("urn:sample:types");

// Headers go to inc/Sample/Types and sources to src, while inc itself is the root that the compile
// steps pass as include path. With attributes false the header carries no "//@" lines.
SchemaInfo settingsIn(const TemporaryDirectory& dir, bool attributes = true)
{
    return SchemaInfo(NS, "Sample::Types", "", dir.file("inc/Sample/Types"), dir.file("src"), dir.file("inc"),
                      {"Copyright (c) Sample.", "All rights reserved."}, {}, attributes, false, false);
}

// Hands out a reference into the shared type map, so a caller that needs a variation copies the
// type first, as the vector member of Person does.
const TypeInfo& builtin(const std::string& name)
{
    return builtinTypeMap().get(name);
}

// Leaves the argument between optional and nillable fixed at false, which keeps the calls below
// short.
Parameter parameter(const std::string& name, const TypeInfo& type, unsigned order, int flags,
                    bool optional = false, bool nillable = false)
{
    return Parameter(name, type, order, flags, optional, false, nillable);
}

// Adds a member with its const getter and setter, as the class builder does.
void addMember(ClassInfo& cls, const std::string& xmlName, const TypeInfo& type, int flags, bool optional,
               bool nillable)
{
    const std::string member = Utility::memberName(xmlName);
    // The order is the number of variables so far, read before this one is added, so members are
    // numbered 0, 1, 2 in the order of the calls.
    Variable var(member, type, Variable::ACC_PRIVATE, static_cast<unsigned>(cls.variables().size()), flags,
                 optional, nillable);
    var.setProperty("order", std::to_string(var.order()));
    var.setProperty("name", xmlName);
    if (optional)
        var.setProperty("mandatory", "false");
    cls.addVariable(var);
    // The vector test comes first, so a vector takes 19 whatever its element type is. None of 0, 3
    // and 19 (16 + 2 + 1) contains the bit 4, so or-ing in flags & 4 below carries that bit over
    // from the member without disturbing the rest.
    const int accessorFlags = (flags & Variable::VF_VECTOR) ? 19 : (type.valueType() ? 0 : 3);
    MethodInfo getter(Utility::getterName(member), Variable::ACC_PUBLIC, true);
    getter.setReturnParameter(
        new Parameter("", type, 0, accessorFlags | (flags & 4), optional, false, nillable));
    getter.addCode("return " + member + ";");
    MethodInfo setter(Utility::setterName(member), Variable::ACC_PUBLIC);
    // Uses the same type and flags as the getter's return value, so both accessors agree on how
    // the member is passed.
    setter.addParameter(Parameter("val", type, 0, accessorFlags | (flags & 4), optional, false, nillable));
    setter.addCode(member + " = val;");
    cls.addMethod(getter);
    cls.addMethod(setter);
}

// Inserting copies each class into the map, so a class has to be complete before its insert; later
// changes to the local object would not reach the writer. Person uses Address as a member type and
// Employee uses Person as its base, which makes the generated headers depend on one another.
std::map<std::string, ClassInfo> sampleClasses(const SchemaInfo& settings)
{
    std::map<std::string, ClassInfo> classes;

    ClassInfo address("Address", "Sample::Types", NS, settings.headerFor("Address"), "");
    address.setProperty("serialize", "");
    address.setProperty("namespace", NS);
    // The schema name may differ from the C++ name: AddressType here, Address for the class.
    address.setProperty("name", "AddressType");
    address.addConstructor(Constructor(address, Variable::ACC_PUBLIC));
    addMember(address, "street", builtin("string"), 0, false, false);
    classes.insert({"Address", address});

    ClassInfo person("Person", "Sample::Types", NS, settings.headerFor("Person"), "");
    person.setProperty("serialize", "");
    person.setProperty("namespace", NS);
    person.setProperty("name", "Person");
    // Created early but filled and added only after the members, because its initialisers look up
    // their variables by position.
    Constructor byDefault(person, Variable::ACC_PUBLIC);
    addMember(person, "name", builtin("string"), 0, false, false);
    addMember(person, "age", builtin("int"), 0, true, false);
    addMember(person, "address", address.type(), 0, true, true);
    // A copy, so that turning it into a vector leaves the shared entry for int as it is.
    TypeInfo values(builtin("int"));
    values.setVector(true);
    addMember(person, "values", values, Variable::VF_VECTOR, false, true);
    addMember(person, "born", builtin("dateTime"), 0, false, false);
    // Position 0 is _name and position 4 below is _born, following the order name, age, address,
    // values, born. A member inserted among them shifts these numbers.
    byDefault.addInitializer(
        "_name(" + builtinTypeMap().defaultValue(person, byDefault, person.variables().at(0), "nobody") +
        ")");
    byDefault.addInitializer(
        "_born(" +
        builtinTypeMap().defaultValue(person, byDefault, person.variables().at(4), "1970-01-01T00:00:00Z") +
        ")");
    // Includes of the implementation file alone, as a member's code may
    // need them.
    person.addInclude(BuiltinTypeMap::DATETIMEPARSER_HEADER, false);
    person.addInclude(BuiltinTypeMap::DATETIMEFORMAT_HEADER, false);
    person.addConstructor(byDefault);
    classes.insert({"Person", person});

    ClassInfo employee("Employee", "Sample::Types", NS, settings.headerFor("Employee"), "");
    // Only the type of the parent is recorded, not its ClassInfo, so Employee knows nothing of
    // Person's members.
    employee.setParent(person.type());
    employee.addConstructor(Constructor(employee, Variable::ACC_PUBLIC));
    addMember(employee, "salary", builtin("double"), 0, false, false);
    Constructor members(employee, Variable::ACC_PUBLIC);
    members.addParameter(parameter("name", builtin("string"), 0, 3));
    members.addParameter(parameter("salary", builtin("double"), 1, 0));
    members.addInitializer("Person()");
    members.addInitializer("_salary(salary)");
    // The name is a private member of Person, and a C++ initialiser list can name only the class's
    // own members and bases, so it has to go through the inherited setter. The salary is
    // Employee's own and is initialised directly.
    members.addCode("setName(name);");
    employee.addConstructor(members);
    classes.insert({"Employee", employee});

    ClassInfo service("Directory", "Sample::Types", NS, settings.headerFor("Directory"), "");
    service.setProperty("remote", "");
    service.setProperty("namespace", NS);
    service.setProperty("name", "Directory Service");
    MethodInfo lookup("lookup", Variable::ACC_PUBLIC, false, false, true, true);
    lookup.setProperty("action", "\"\"");
    lookup.setProperty("name", "Lookup");
    lookup.setProperty("replyName", "LookupResponse");
    // Parameters are numbered from 0 in the order they are added: key is 0 and result is 1.
    Parameter key = parameter("key", builtin("string"), 0, 3);
    key.setProperty("direction", "in");
    key.setProperty("name", "key");
    Parameter found = parameter("result", person.type(), 1, 1, false, true);
    found.setProperty("direction", "out");
    found.setProperty("name", "result");
    lookup.addParameter(key);
    lookup.addParameter(found);
    service.addMethod(lookup);
    // Has neither parameters nor a return value, in contrast to lookup, which delivers its result
    // through an "out" parameter.
    MethodInfo notify("notify", Variable::ACC_PUBLIC, false, false, true, true);
    notify.setProperty("oneway", "true");
    service.addMethod(notify);
    MethodInfo helper("count", Variable::ACC_PROTECTED, false, true);
    helper.setReturnParameter(new Parameter("", builtin("long"), 0, 0, false, false, false));
    // The body has to be valid C++ for the return type above, since the syntax check compiles it
    // with the rest.
    helper.addCode("Kivo::Int64 n = 0;");
    helper.addCode("return n;");
    service.addMethod(helper);
    classes.insert({"Directory", service});

    // Skipped: a built-in type and an instantiation.
    classes.insert({"string", ClassInfo("string", "std", NS, "string", "")});
    // The map key and the class name differ here; the class name is a template instantiation,
    // which could not name a class definition or a file of its own.
    classes.insert({"List", ClassInfo("XSDVector<int>", "Kivo::XSD::Types", NS, "x.h", "")});
    return classes;
}

} // namespace

TEST(CppWriter, WritesTheGoldenFilesAndTheyCompile)
{
    TemporaryDirectory dir("schemac-writer");
    const SchemaInfo settings = settingsIn(dir);
    CppWriter writer(settings, 0);
    writer.writeClasses(sampleClasses(settings));

    const std::string golden = std::string(SCHEMACOMPILER_TEST_DATA_DIR) + "/golden/writer/";
    // The golden files pin the exact text of header and source, so a deliberate change to the
    // writer's layout needs the golden files changed with it.
    for (const char* name : {"Address", "Person", "Employee", "Directory"})
    {
        EXPECT_EQ(Kivo::Test::readFile(golden + name + ".h"),
                  Kivo::Test::readFile(dir.file("inc/Sample/Types/") + name + ".h"))
            << name;
        EXPECT_EQ(Kivo::Test::readFile(golden + name + ".cpp"),
                  Kivo::Test::readFile(dir.file("src/") + name + ".cpp"))
            << name;
    }
    // Six classes go in and four sources come out, which shows that the two entries to be skipped
    // left no file.
    EXPECT_EQ(4u, Kivo::Test::filesEndingIn(dir.file("src"), ".cpp").size());
    // The helper returns the compiler's messages, so an empty string means that everything was
    // accepted.
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("src"), {dir.file("inc")}));
}

TEST(CppWriter, SettingsTurnAnnotationsAndTimestampsOnAndOff)
{
    TemporaryDirectory dir("schemac-writer");
    const SchemaInfo settings = settingsIn(dir, false);
    CppWriter writer(settings, CppWriter::OPT_TIMESTAMP | CppWriter::OPT_PRESERVE_OPTIONAL);
    writer.writeClasses(sampleClasses(settings));
    const std::string header = Kivo::Test::readFile(dir.file("inc/Sample/Types/Person.h"));
    EXPECT_EQ(std::string::npos, header.find("//@"));
    // Matches only the first digit of the year, so the test does not depend on the day it runs.
    EXPECT_NE(std::string::npos, header.find("// This file has been generated on 2"));
    EXPECT_NE(std::string::npos, header.find(" UTC.\n"));
    // Preserving optional values wraps the optional nillable member too.
    EXPECT_NE(std::string::npos, header.find("\tKivo::Optional<Kivo::SharedPtr<Address > > _address;"));
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("src"), {dir.file("inc")}));
}

TEST(CppWriter, EmptyNamespaceAndInitialiserThatMatchesNoMember)
{
    TemporaryDirectory dir("schemac-writer");
    // All three directories are the same, so header and source land side by side. With no
    // namespace the include guard is the class name alone and no namespace block is opened.
    const SchemaInfo settings("", "", "", dir.file("out"), dir.file("out"), dir.file("out"), {}, {}, true,
                              false, false);
    ClassInfo cls("Plain", "", "", settings.headerFor("Plain"), "");
    cls.addConstructor(Constructor(cls, Variable::ACC_PUBLIC));
    CppWriter writer(settings, 0);
    writer.writeClass(cls);
    const std::string header = Kivo::Test::readFile(dir.file("out/Plain.h"));
    EXPECT_NE(std::string::npos, header.find("#ifndef Plain_INCLUDED\n"));
    EXPECT_EQ(std::string::npos, header.find("namespace"));
    // Without initialisers the brace follows the signature directly, with no colon in between.
    EXPECT_NE(std::string::npos,
              Kivo::Test::readFile(dir.file("out/Plain.cpp")).find("Plain::Plain()\n{\n}\n"));

    // Plain has no variables, so _missing matches nothing. Adding the initialiser and the
    // constructor is accepted; the mismatch shows only when the class is written.
    Constructor bad(cls, Variable::ACC_PUBLIC);
    bad.addInitializer("Base()");
    bad.addInitializer("_missing(1)");
    cls.addConstructor(bad);
    EXPECT_THROW(writer.writeClass(cls), Kivo::AssertionViolationException);
}

TEST(CppWriter, UnwritableDirectoryIsReportedWithThePath)
{
    TemporaryDirectory dir("schemac-writer");
    // A regular file stands where a directory is needed, so blocker/inc cannot be created whatever
    // rights the user running the test has.
    dir.writeFile("blocker", "not a directory");
    const SchemaInfo settings("", "", "", dir.file("blocker/inc"), dir.file("out"), dir.file("blocker"), {},
                              {}, true, false, false);
    CppWriter writer(settings, 0);
    EXPECT_THROW(writer.writeClass(ClassInfo("Plain", "", "", "Plain.h", "")), Kivo::FileException);
}

namespace
{

// Reads back a string literal as the compiler would: simple and octal
// escapes only, which is all the writer produces.
std::string decodeLiteral(const std::string& literal)
{
    // Starts after the opening quote and stops before the closing one.
    std::string text;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i)
    {
        if (literal[i] != '\\')
        {
            text += literal[i];
            continue;
        }
        ++i;
        if (literal[i] >= '0' && literal[i] <= '7')
        {
            // Takes exactly three octal digits: \012 gives 0 * 64 + 1 * 8 + 2 = 10, a newline. The
            // index moves on by two here and by one more in the loop header.
            text += static_cast<char>((literal[i] - '0') * 64 + (literal[i + 1] - '0') * 8 +
                                      (literal[i + 2] - '0'));
            i += 2;
        }
        else
            text += literal[i];
    }
    return text;
}

} // namespace

TEST(CppWriter, HostileNamesAndValuesStayInsideTheirLiteralsAndComments)
{
    // Gathers what could end a literal, a comment or a line too early: a quote, backslashes, a
    // newline before a directive, a carriage return, comment marks and a trigraph. The backslash
    // between the question marks keeps this source file itself free of the trigraph. The backslash
    // at the very end would join the next line to a // comment.
    const std::string hostile = "a\"b\\c\n#define X 1\r*/ /* ?\?= \\";
    TemporaryDirectory dir("schemac-writer");
    const SchemaInfo settings(NS, "Sample", "", dir.file("inc"), dir.file("src"), dir.file("inc"),
                              {"Copyright */ evil \\", "line two"}, {}, true, false, false);
    // Starts with a digit and contains a blank, a quote and a comment end, yet the result has to
    // serve both as a C++ class name and as a file name.
    const std::string className = Utility::className("1 bad\"name*/");
    ClassInfo cls(className, "Sample", NS, settings.headerFor(className), "");
    cls.setProperty("name", hostile);
    Constructor constr(cls, Variable::ACC_PUBLIC);
    // A C++ keyword as member name, so the derived member and accessor names have to be valid
    // identifiers. It takes order 0, which is why _text is added with order 1 and looked up at
    // position 1.
    addMember(cls, "class", builtin("string"), 0, false, false);
    cls.addVariable(Variable("_text", builtin("string"), Variable::ACC_PRIVATE, 1, 0, true, false));
    const std::string literal = builtinTypeMap().defaultValue(cls, constr, cls.variables().at(1), hostile);
    constr.addInitializer("_text(" + literal + ")");
    cls.addConstructor(constr);
    MethodInfo method("run", Variable::ACC_PUBLIC, false, false, true, true);
    method.setProperty("action", hostile);
    Parameter p("value", builtin("string"), 0, 3, false, false, false);
    p.setProperty("name", hostile);
    method.addParameter(p);
    cls.addMethod(method);

    // Decoding gives back the whole value, so the escaping neither drops nor changes a character.
    EXPECT_EQ(hostile, decodeLiteral(literal));
    CppWriter writer(settings, 0);
    writer.writeClass(cls);
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("src"), {dir.file("inc")}));
    const std::string header = Kivo::Test::readFile(dir.file("inc/" + className + ".h"));
    // The line break right after the value shows that the annotation stays on a single line
    // despite the breaks inside the name.
    EXPECT_NE(std::string::npos, header.find("//@ name=" + Utility::annotationValue(hostile) + "\n"));
    EXPECT_NE(std::string::npos,
              header.find("\t//@ $value={name=" + Utility::annotationValue(hostile) + "}\n"));
    // A newline copied through unescaped would put the directive at the start of a line of its
    // own, where the preprocessor would obey it.
    EXPECT_EQ(std::string::npos, header.find("\n#define X"));
    EXPECT_NE(std::string::npos, header.find("// Copyright */ evil\n"));
}
