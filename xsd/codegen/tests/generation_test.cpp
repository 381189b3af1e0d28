/*
 * Runs the schema compiler as a separate process on schemas and WSDL documents and judges it by
 * exit status, messages and the files it writes. Each test has its own temporary directory, handed
 * to the configuration as SCHEMAC_OUT, so the output directories built on that variable lie inside
 * it. Successful runs are mostly followed by a syntax-only pass of the C++ compiler over the
 * generated sources, where an empty message string means that all of them compiled. Input that
 * must be refused is expected to end with status 70 and a message naming the cause. Inputs come
 * from the test data directory or are written inline.
 */
#include "generatedcode.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <string>

using Kivo::Test::TemporaryDirectory;

namespace
{

const std::string DATA(SCHEMACOMPILER_TEST_DATA_DIR);

// Quoting of the paths is left to runSchemaCompiler. A nonzero status is not checked here, because
// several tests expect one.
Kivo::Test::CommandResult compile(const TemporaryDirectory& dir, const std::string& config,
                                  const std::string& input)
{
    return Kivo::Test::runSchemaCompiler(dir.path(), config, input);
}

} // namespace

// Compares the generated files with stored ones, so an intended change of the generator's output
// needs the golden files updated too.
TEST(Generation, SchemaGivesTheGoldenClassesAndTheyCompile)
{
    TemporaryDirectory dir("schemac-run");
    const Kivo::Test::CommandResult r = compile(dir, DATA + "/e2e/shop.properties", DATA + "/e2e/shop.xsd");
    // Stops here on failure; the comparisons below would only repeat it for each missing file.
    ASSERT_EQ(0, r.status) << r.output;
    // Two namespaces: the shop's classes and the base class they share.
    const std::string golden = DATA + "/golden/shop/";
    // The first letter of the directory picks the file type: src/ holds .cpp files, the include
    // directories .h files.
    for (const char* sub : {"include/Shop/Model/", "include/Shop/Common/", "src/"})
    {
        const auto names = Kivo::Test::filesEndingIn(golden + sub, sub[0] == 's' ? ".cpp" : ".h");
        // Comparing the name lists catches surplus files, which the loop over the golden names
        // would not see.
        EXPECT_EQ(names, Kivo::Test::filesEndingIn(dir.file(sub), sub[0] == 's' ? ".cpp" : ".h"));
        // A golden file with no generated counterpart fails here as well, since an unreadable file
        // reads as empty text.
        for (const std::string& name : names)
            EXPECT_EQ(Kivo::Test::readFile(golden + sub + name), Kivo::Test::readFile(dir.file(sub + name)))
                << sub << name;
    }
    // The pass runs with -Wall -Werror, so a mere warning in generated code fails the test.
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("src"), {dir.file("include")}));
}

// Checks single fragments of the interface header instead of the whole file.
TEST(Generation, DocumentLiteralServiceGivesAnInterfaceClass)
{
    TemporaryDirectory dir("schemac-run");
    const Kivo::Test::CommandResult r =
        compile(dir, DATA + "/e2e/directory.properties", DATA + "/e2e/directory.wsdl");
    ASSERT_EQ(0, r.status) << r.output;
    // If the header was not written this is empty, and each search below fails.
    const std::string header = Kivo::Test::readFile(dir.file("Directory.h"));
    // Tabs and line ends are part of the fragments, so they also fix the order of neighbouring
    // lines, such as the remote mark directly above the class. The out parameter shows a renaming:
    // the message part is called value, the C++ parameter value2, and the annotation keeps the
    // original name.
    for (const char* expected :
         {"//@ remote\nclass Directory\n", "\t//@ action=\"urn:lookup\"\n",
          "\t//@ replyName=LookupResponse\n", "\t//@ $session={direction=in, header=true, name=Session}\n",
          "\t//@ $value2={direction=out, name=value}\n", "\t\tint& value2) = 0;\n",
          "\t//@ action=\"\"\n\t//@ name=Lookup\n\t//@ oneway=true\n"})
        EXPECT_NE(std::string::npos, header.find(expected)) << expected;
    // An rpc-style binding beside a document-style one of the same port
    // type is an alternative the interface does not need.
    EXPECT_EQ("", Kivo::Test::readFile(dir.file("RpcBinding.h")));
    // Sources and headers share one directory here, so it serves as both source and include
    // directory.
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.path(), {dir.path()}));
}

// Whether a non-SOAP binding is fatal depends on what else the service offers: alone it stops the
// run, beside a usable SOAP binding it is skipped with a message.
TEST(Generation, BindingsTheClassesDoNotSpeakAreRefusedOrSkippedAloud)
{
    // The directory with an HTTP GET binding of its port type, serving the
    // service alone or beside the SOAP binding.
    std::string text = Kivo::Test::readFile(DATA + "/e2e/directory.wsdl");
    // This inserts the binding before the service and shifts the text behind it, so the position
    // of the port's binding must be looked up afterwards.
    text.insert(text.find("  <service "),
                "  <binding name=\"GetBinding\" type=\"tns:DirectoryPort\">"
                "<http:binding xmlns:http=\"http://schemas.xmlsoap.org/wsdl/http/\" "
                "verb=\"GET\"/></binding>\n");
    const std::string docPort = "binding=\"tns:DocBinding\"";
    // Stays valid for both cases, since each edits its own copy of the text.
    const std::string::size_type pos = text.find(docPort);
    // The first case points the existing port at the GET binding, leaving the service without
    // SOAP. The second keeps that port and adds another, so the run succeeds and reports both
    // skipped bindings.
    const struct
    {
        std::string wsdl;
        int status;
        std::string output;
    } cases[] = {
        {std::string(text).replace(pos, docPort.size(), "binding=\"tns:GetBinding\""), 70,
         "Not implemented: non-SOAP binding GetBinding of service Directory is not supported\n"},
        {std::string(text).insert(text.find("</service>"), "<port name=\"Get\" binding=\"tns:GetBinding\"/>"),
         0,
         "non-SOAP binding GetBinding is not supported; skipped\n"
         "rpc-style SOAP binding RpcBinding is not supported; skipped\n"},
    };
    for (const auto& c : cases)
    {
        TemporaryDirectory dir("schemac-run");
        const Kivo::Test::CommandResult r =
            compile(dir, DATA + "/e2e/directory.properties", dir.writeFile("directory.wsdl", c.wsdl));
        EXPECT_EQ(c.status, r.status) << r.output;
        // The whole output is compared, with standard error folded in, so any additional message
        // fails the test.
        EXPECT_EQ(c.output, r.output);
        // The interface is written only where the run goes through.
        EXPECT_EQ(c.status == 0, !Kivo::Test::readFile(dir.file("Directory.h")).empty());
    }
}

TEST(Generation, SchemaNamesOfOneClassNameGetNumberedClasses)
{
    // Names that differ in case, in a "Type" ending or in their kind all
    // come to the class name Order; the service's does too.
    TemporaryDirectory dir("schemac-run");
    // Five things claim the name Order: the element order, the complex types Order, OrderType and
    // order, and the service Order. The type Order refers to OrderType, which shows whether
    // references follow the renaming.
    const std::string wsdl = dir.writeFile(
        "clash.wsdl",
        "<definitions xmlns='http://schemas.xmlsoap.org/wsdl/' "
        "xmlns:soap='http://schemas.xmlsoap.org/wsdl/soap/' "
        "xmlns:tns='urn:clash' targetNamespace='urn:clash'><types>"
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:tns='urn:clash' "
        "targetNamespace='urn:clash' elementFormDefault='qualified'>"
        "<xs:complexType name='Order'><xs:sequence><xs:element name='next' type='tns:OrderType' "
        "minOccurs='0'/></xs:sequence></xs:complexType>"
        "<xs:complexType name='OrderType'><xs:sequence><xs:element name='id' type='xs:int'/></xs:sequence>"
        "</xs:complexType><xs:complexType name='order'/>"
        "<xs:element name='order'><xs:complexType><xs:sequence><xs:element name='first' type='tns:Order'/>"
        "</xs:sequence></xs:complexType></xs:element></xs:schema></types>"
        "<message name='In'><part name='p' element='tns:order'/></message>"
        "<portType name='P'><operation name='place'><input message='tns:In'/></operation></portType>"
        "<binding name='B' type='tns:P'><soap:binding style='document' "
        "transport='http://schemas.xmlsoap.org/soap/http'/><operation name='place'>"
        "<soap:operation soapAction='urn:place'/><input><soap:body use='literal'/></input></operation>"
        "</binding><service name='Order'><port name='X' binding='tns:B'>"
        "<soap:address location='http://127.0.0.1/'/></port></service></definitions>");
    // One directory takes all the classes, so the numbers must keep the file names apart as well
    // as the class names.
    const std::string config =
        dir.writeFile("clash.properties", "SchemaCompiler.schema[0][@targetNamespace] = urn:clash\n"
                                          "SchemaCompiler.schema[0].namespace = Clash\n"
                                          "SchemaCompiler.default.include = ${SCHEMAC_OUT}/out\n"
                                          "SchemaCompiler.default.includeRoot = ${SCHEMAC_OUT}/out\n"
                                          "SchemaCompiler.default.src = ${SCHEMAC_OUT}/out\n");
    const Kivo::Test::CommandResult r = compile(dir, config, wsdl);
    ASSERT_EQ(0, r.status) << r.output;
    // The element gets the plain name, the complex types follow in document order, and the service
    // comes last. The line end in some of the fragments matters: without it, name=Order would also
    // match name=OrderType.
    const std::pair<const char*, const char*> classes[] = {{"Order", "//@ name=\"#order\""},
                                                           {"Order_2", "//@ name=Order\n"},
                                                           {"Order_3", "//@ name=OrderType"},
                                                           {"Order_4", "//@ name=order\n"},
                                                           {"Order_5", "//@ remote\nclass Order_5"}};
    for (const auto& c : classes)
    {
        const std::string header = Kivo::Test::readFile(dir.file(std::string("out/") + c.first + ".h"));
        EXPECT_NE(std::string::npos, header.find(c.second)) << c.first << "\n" << header;
    }
    // References follow the numbered names.
    EXPECT_NE(std::string::npos,
              Kivo::Test::readFile(dir.file("out/Order_2.h")).find("Kivo::Optional<Order_3 > _next;"));
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("out"), {dir.file("out")}));
}

// Three runs share one directory and one configuration. That configuration has defaults but no
// sections, so the defaults serve a schema without a target namespace, while a document with one
// finds no settings.
TEST(Generation, NamespacesTakeTheirSettingsOrStopTheRun)
{
    TemporaryDirectory dir("schemac-run");
    const std::string defaults =
        dir.writeFile("defaults.properties", "SchemaCompiler.default.namespace = Plain\n"
                                             "SchemaCompiler.default.include = ${SCHEMAC_OUT}/out\n"
                                             "SchemaCompiler.default.includeRoot = ${SCHEMAC_OUT}/out\n"
                                             "SchemaCompiler.default.src = ${SCHEMAC_OUT}/out\n");
    // A schema without a target namespace takes the defaults.
    const std::string plain = dir.writeFile(
        "plain.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='Thing'>"
        "<xs:sequence><xs:element name='id' type='xs:int'/></xs:sequence></xs:complexType></xs:schema>");
    // The variable is used again for the runs below, so each status must be checked before the
    // next call.
    Kivo::Test::CommandResult r = compile(dir, defaults, plain);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, Kivo::Test::readFile(dir.file("out/Thing.h")).find("namespace Plain {\n"));

    // A WSDL document whose namespace has no settings, though it needs no
    // class of its own.
    const std::string unmapped = dir.writeFile(
        "unmapped.wsdl", "<definitions xmlns='http://schemas.xmlsoap.org/wsdl/' "
                         "xmlns:soap='http://schemas.xmlsoap.org/wsdl/soap/' xmlns:tns='urn:kivo:unmapped' "
                         "targetNamespace='urn:kivo:unmapped'>"
                         "<portType name='P'/><binding name='B' type='tns:P'><soap:binding style='document' "
                         "transport='http://schemas.xmlsoap.org/soap/http'/></binding></definitions>");
    // The portType has no operations, so no class is needed, yet the missing settings still stop
    // the run.
    r = compile(dir, defaults, unmapped);
    EXPECT_EQ(70, r.status);
    EXPECT_NE(std::string::npos, r.output.find("XSD exception: no schema info for urn:kivo:unmapped"))
        << r.output;

    // A schema whose namespace has no settings and needs classes.
    const std::string mapped = dir.writeFile(
        "mapped.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:kivo:nosection'>"
        "<xs:complexType name='Thing'/></xs:schema>");
    // Here the missing settings are met by a schema that needs a class, and the message differs
    // from the one for the WSDL document.
    r = compile(dir, defaults, mapped);
    EXPECT_EQ(70, r.status);
    EXPECT_NE(std::string::npos,
              r.output.find("No C++ mapping for schema target namespace \"urn:kivo:nosection\" defined."))
        << r.output;
}

// Names and default values from the schema end up inside C++ identifiers, comments and literals.
// This checks that text with a meaning in C++, such as keywords, comment ends, quotes and line
// breaks, is rewritten or escaped on the way.
TEST(Generation, HostileNamesAndValuesGiveFilesThatCompile)
{
    TemporaryDirectory dir("schemac-run");
    // The character reference in the first default gives a real line break, which would put
    // #define at the start of a line if it were copied as it is. The names a-b and a.b differ only
    // in characters that identifiers cannot hold.
    const std::string xsd = dir.writeFile(
        "hostile.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:tns='urn:kivo:hostile' "
        "targetNamespace='urn:kivo:hostile'>"
        "<xs:complexType name='1st-*/class\xc3\xa4'><xs:annotation><xs:documentation>*/ \\ \"x\" "
        "</xs:documentation></xs:annotation><xs:sequence>"
        "<xs:element name='class' type='xs:string' default='say \"hi\" \\ &#10;#define X */ ?\?='/>"
        "<xs:element name='1st' type='xs:int' default=' 42 '/>"
        "<xs:element name='new' type='xs:boolean' fixed='1'/>"
        "<xs:element name='a-b' type='xs:string'/><xs:element name='a.b' type='xs:string'/>"
        "<xs:element name='return' type='xs:double' default='1e3'/>"
        "</xs:sequence><xs:attribute name='class' type='xs:anyURI' default='http://x/?a=\"b\"'/>"
        "</xs:complexType></xs:schema>");
    const std::string config =
        dir.writeFile("hostile.properties", "SchemaCompiler.schema[0][@targetNamespace] = urn:kivo:hostile\n"
                                            "SchemaCompiler.schema[0].namespace = Hostile\n"
                                            "SchemaCompiler.default.include = ${SCHEMAC_OUT}/out\n"
                                            "SchemaCompiler.default.includeRoot = ${SCHEMAC_OUT}/out\n"
                                            "SchemaCompiler.default.src = ${SCHEMAC_OUT}/out\n");
    const Kivo::Test::CommandResult r = compile(dir, config, xsd);
    ASSERT_EQ(0, r.status) << r.output;
    const auto headers = Kivo::Test::filesEndingIn(dir.file("out"), ".h");
    // Must hold before front is called, which is undefined on an empty vector.
    ASSERT_EQ(1u, headers.size());
    // A leading digit gets an underscore in front, and each byte that cannot stand in an
    // identifier becomes one: three for the characters between 1st and class, two for the two
    // UTF-8 bytes of the last letter.
    EXPECT_EQ("_1st___class__.h", headers.front());
    const std::string impl = Kivo::Test::readFile(dir.file("out/_1st___class__.cpp"));
    // The attribute takes _class and the element of the same name gets _class2. Question marks are
    // escaped so that no trigraph can form.
    EXPECT_NE(std::string::npos, impl.find("\t_class(\"http://x/\\?a=\\\"b\\\"\"),\n")) << impl;
    // The line break is written as the octal escape \012, which keeps the literal on one line;
    // quotes and backslashes are escaped too.
    EXPECT_NE(std::string::npos, impl.find("\t_class2(\"say \\\"hi\\\" \\\\ \\012#define X */ \\?\\?=\"),\n"))
        << impl;
    // Blanks around the number are removed before it is written.
    EXPECT_NE(std::string::npos, impl.find("\t_1st(42),\n")) << impl;
    // The schema allows 1 for a boolean; the generated code gets true.
    EXPECT_NE(std::string::npos, impl.find("\t_new(true),\n")) << impl;
    // The value is converted, not copied: 1e3 comes out as 1000. It is the last initialiser, hence
    // no comma.
    EXPECT_NE(std::string::npos, impl.find("\t_return(1000)\n")) << impl;
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("out"), {dir.file("out")}));

    // A number that is none stops the run with the value named.
    const std::string bad = dir.writeFile(
        "bad.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:kivo:hostile'>"
        "<xs:complexType name='T'><xs:sequence><xs:element name='n' type='xs:int' "
        "default='1); system(\"x\"'/></xs:sequence></xs:complexType></xs:schema>");
    // Copied as it is, this default would close the initialiser and add a call of its own, so it
    // must be refused as no valid int.
    const Kivo::Test::CommandResult refused = compile(dir, config, bad);
    EXPECT_EQ(70, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("Invalid default value for ::int: 1); system(\"x\""))
        << refused.output;
}

namespace
{

// A schema (and a second one it imports, when given) that must give classes
// which compile.
struct CompilingSchema
{
    const char* name;
    // Continues the start tag opened by XS, so it begins with the remaining attributes and must
    // close the tag with > before the content.
    const char* main;
    // Null when the case needs one document only. Otherwise it is written as imported.xsd, the
    // name the main schema's import has to use.
    const char* imported;
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of the
// struct. It makes failures show the case name instead of the raw bytes of the struct.
void PrintTo(const CompilingSchema& schema, std::ostream* out)
{
    *out << schema.name;
}

class CompilingSchemas : public ::testing::TestWithParam<CompilingSchema>
{
};

// Left open on purpose: it ends inside the start tag, so each user adds the attributes, the
// closing > and, at the end, the closing schema tag.
const char* const XS = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' ";

// The namespaces urn:a and urn:b in the C++ namespaces A and B, all files in
// the directory out.
std::string writeConfig(TemporaryDirectory& dir)
{
    // Both namespaces write to the same directory, so classes of the same name in A and B would
    // collide; a test below relies on this.
    return dir.writeFile("run.properties", "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
                                           "SchemaCompiler.schema[0].namespace = A\n"
                                           "SchemaCompiler.schema[1][@targetNamespace] = urn:b\n"
                                           "SchemaCompiler.schema[1].namespace = B\n"
                                           "SchemaCompiler.default.include = ${SCHEMAC_OUT}/out\n"
                                           "SchemaCompiler.default.includeRoot = ${SCHEMAC_OUT}/out\n"
                                           "SchemaCompiler.default.src = ${SCHEMAC_OUT}/out\n");
}

} // namespace

// Runs once for each case below, each time in a fresh directory.
TEST_P(CompilingSchemas, GiveClassesThatCompile)
{
    const CompilingSchema& schema = GetParam();
    TemporaryDirectory dir("schemac-run");
    // Only the closing tag is added here; the case supplies the rest of the start tag.
    const std::string xsd = dir.writeFile("main.xsd", std::string(XS) + schema.main + "</xs:schema>");
    // Placed beside main.xsd because the imports use bare file names. In the case across
    // namespaces it imports main.xsd in turn, so the documents form a cycle too.
    if (schema.imported)
        dir.writeFile("imported.xsd", std::string(XS) + schema.imported + "</xs:schema>");
    const std::string config = writeConfig(dir);
    const Kivo::Test::CommandResult r = compile(dir, config, xsd);
    ASSERT_EQ(0, r.status) << r.output;
    // For the types that contain each other this is the real check, since a bad order of includes
    // or an incomplete type shows only when the headers are parsed.
    EXPECT_EQ("", Kivo::Test::compileForSyntax(dir.file("out"), {dir.file("out")}));
}

// To add a case, give a name, the text after XS without the closing schema tag, and an imported
// schema or nullptr. Types of namespaces other than urn:a and urn:b have no settings in
// writeConfig.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompilingSchemas,
    ::testing::Values(
        // An attribute without a type is of the simple ur-type: a string.
        CompilingSchema{"UntypedAttribute",
                        "targetNamespace='urn:a'><xs:complexType name='Doc'>"
                        "<xs:attribute name='role'/></xs:complexType>",
                        nullptr},
        // Defaults and fixed values of dates and times, mandatory and
        // optional, become values made from their text.
        CompilingSchema{
            "DateAndTimeDefaults",
            "targetNamespace='urn:a'><xs:complexType name='Slot'><xs:sequence>"
            "<xs:element name='day' type='xs:date' default='2024-02-29'/>"
            "<xs:element name='stamp' type='xs:dateTime' minOccurs='0' default='-0044-03-15T12:00:00'/>"
            "<xs:element name='at' type='xs:time' minOccurs='0' default='13:14:15.25Z'/>"
            "</xs:sequence><xs:attribute name='opens' type='xs:time' default='08:00:00+01:00'/>"
            "<xs:attribute name='since' type='xs:date' fixed='1990-01-02'/></xs:complexType>",
            nullptr},
        // Two types that contain each other, in one namespace.
        CompilingSchema{"MutualContainment",
                        "xmlns:a='urn:a' targetNamespace='urn:a'>"
                        "<xs:complexType name='A'><xs:sequence>"
                        "<xs:element name='b' type='a:B' minOccurs='0'/></xs:sequence></xs:complexType>"
                        "<xs:complexType name='B'><xs:sequence>"
                        "<xs:element name='a' type='a:A' minOccurs='0'/></xs:sequence></xs:complexType>",
                        nullptr},
        // A cycle of three through a repeated element.
        CompilingSchema{
            "ContainmentCycleOfThree",
            "xmlns:a='urn:a' targetNamespace='urn:a'>"
            "<xs:complexType name='A'><xs:sequence>"
            "<xs:element name='b' type='a:B' minOccurs='0'/></xs:sequence></xs:complexType>"
            "<xs:complexType name='B'><xs:sequence>"
            "<xs:element name='c' type='a:C' maxOccurs='unbounded'/></xs:sequence></xs:complexType>"
            "<xs:complexType name='C'><xs:sequence>"
            "<xs:element name='a' type='a:A' minOccurs='0'/></xs:sequence></xs:complexType>",
            nullptr},
        // The same across two namespaces.
        CompilingSchema{"MutualContainmentAcrossNamespaces",
                        "xmlns:a='urn:a' xmlns:b='urn:b' targetNamespace='urn:a'>"
                        "<xs:import namespace='urn:b' schemaLocation='imported.xsd'/>"
                        "<xs:complexType name='A'><xs:sequence>"
                        "<xs:element name='b' type='b:B' minOccurs='0'/></xs:sequence></xs:complexType>",
                        "xmlns:a='urn:a' xmlns:b='urn:b' targetNamespace='urn:b'>"
                        "<xs:import namespace='urn:a' schemaLocation='main.xsd'/>"
                        "<xs:complexType name='B'><xs:sequence>"
                        "<xs:element name='a' type='a:A' minOccurs='0'/></xs:sequence></xs:complexType>"}));

TEST(Generation, LongExtensionChainRunsInBoundedDepth)
{
    // Each type extends the next; the depth of the chain must not become
    // the depth of the compiler's calls.
    const int depth = 5000;
    std::string text(XS);
    text += "xmlns:c='urn:a' targetNamespace='urn:a'>";
    // Builds T0 to T4998, each extending the type with the next number. Every base is declared
    // after the type that uses it, so it cannot be resolved while reading in order.
    for (int i = 0; i < depth - 1; ++i)
        text += "<xs:complexType name='T" + std::to_string(i) +
                "'><xs:complexContent><xs:extension base='c:T" + std::to_string(i + 1) +
                "'/></xs:complexContent></xs:complexType>";
    // T4999 ends the chain and holds its only member, the attribute id.
    text += "<xs:complexType name='T" + std::to_string(depth - 1) +
            "'><xs:attribute name='id' type='xs:int'/></xs:complexType></xs:schema>";
    TemporaryDirectory dir("schemac-run");
    const std::string xsd = dir.writeFile("chain.xsd", text);
    const std::string config = writeConfig(dir);
    const Kivo::Test::CommandResult r = compile(dir, config, xsd);
    // The output is cut to 2000 characters, as a chain of this length could produce a great deal
    // of it.
    ASSERT_EQ(0, r.status) << r.output.substr(0, 2000);
    // The first type passes the root's member on to its base.
    EXPECT_NE(std::string::npos, Kivo::Test::readFile(dir.file("out/T0.cpp")).find("T1(id)"));
}

// The collision must be found before anything is written, not when the second file is opened.
TEST(Generation, ClassesOfOneNameInOneDirectoryStopTheRun)
{
    // Two namespaces with a class Item, written into one directory: the
    // second would overwrite the first's files.
    TemporaryDirectory dir("schemac-run");
    // Item of urn:a contains Item of urn:b, so both classes are needed and both would go to
    // out/Item.h.
    const std::string xsd = dir.writeFile(
        "main.xsd", std::string(XS) +
                        "xmlns:b='urn:b' targetNamespace='urn:a'>"
                        "<xs:import namespace='urn:b' schemaLocation='imported.xsd'/>"
                        "<xs:complexType name='Item'><xs:sequence>"
                        "<xs:element name='b' type='b:Item'/></xs:sequence></xs:complexType></xs:schema>");
    dir.writeFile("imported.xsd", std::string(XS) +
                                      "targetNamespace='urn:b'><xs:complexType name='Item'>"
                                      "<xs:attribute name='id' type='xs:int'/></xs:complexType></xs:schema>");
    const Kivo::Test::CommandResult r = compile(dir, writeConfig(dir), xsd);
    EXPECT_EQ(70, r.status);
    // The message has to name both classes and the shared path, which tells the user which
    // settings to separate.
    EXPECT_NE(std::string::npos, r.output.find("The classes A::Item and B::Item would both be written to " +
                                               dir.file("out/Item.h")))
        << r.output;
    // No header at all may exist, not even that of the first class. A missing directory also
    // counts as empty here.
    EXPECT_TRUE(Kivo::Test::filesEndingIn(dir.file("out"), ".h").empty());
}

TEST(Generation, AMalformedSchemaLocationIsAFormatErrorOfItsDocument)
{
    TemporaryDirectory dir("schemac-run");
    // Blanks cannot stand in a URI, so the import's location cannot be read as one.
    const std::string xsd = dir.writeFile(
        "hint.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:hint'>"
                    "<xs:import schemaLocation='a b c'/></xs:schema>");
    // No output directories are set, and the include directory would then be the working
    // directory; the run has to stop before it writes files.
    const std::string config = dir.writeFile("hint.properties", "SchemaCompiler.default.namespace = Hint\n");
    const Kivo::Test::CommandResult r = compile(dir, config, xsd);
    EXPECT_EQ(70, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("Bad data format: schemaLocation \"a b c\"")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("hint.xsd>, line 1")) << r.output;
    // The bad value must be reported as an error of the input, not surface as a failed assertion
    // inside the program.
    EXPECT_EQ(std::string::npos, r.output.find("Assertion")) << r.output;
}
