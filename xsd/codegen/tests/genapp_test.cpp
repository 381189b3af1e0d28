/*
 * Tests the schema compiler application from two sides: as a separate process judged by exit
 * status and output, and in-process, where a GenApp is set up from a configuration file and its
 * settings are read back. The in-process settings tests share one order of calls: write the file
 * to a temporary directory, init with --config-file, loadSchemaInfos, then look at schemaInfos and
 * schemaLocations. Process runs go through programOutput, which checks the status and hands the
 * text back for further checks. Errors in the sections are expected from loadSchemaInfos, so init
 * has to accept those files.
 */
#include "generatedcode.h"
#include "kivo/exception.h"
#include "kivo/testsupport/expectthrows.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/optionexception.h"
#include "kivo/xsd/codegen/genapp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kivo::XSD::CodeGen;
using Kivo::Test::TemporaryDirectory;

namespace
{

// A GenApp with options processed for one configuration file.
class ConfiguredApp
{
public:
    // The extension in name has to suit the text, since the program run below refuses a settings
    // file ending in .txt.
    ConfiguredApp(const TemporaryDirectory& dir, const std::string& name, const std::string& text)
        : _pApp(new GenApp)
    {
        const std::string path = dir.writeFile(name, text);
        // The vector is laid out like argv, with the program name first. No schema sections are
        // loaded here; the caller does that, so a test can expect an exception from that step
        // alone.
        _pApp->init(std::vector<std::string>{"schemacompiler", "--config-file=" + path});
    }
    // Keep this object alive while using the reference, because it holds the pointer to the
    // application.
    GenApp& app() { return *_pApp; }

private:
    Kivo::AutoPtr<GenApp> _pApp;
};

// The arguments go to a shell as they are, so callers must quote paths themselves.
std::string programOutput(const std::string& args, int expectedStatus)
{
    const Kivo::Test::CommandResult r =
        Kivo::Test::runWithStatus(std::string(SCHEMACOMPILER_PROGRAM) + " " + args);
    // An ASSERT cannot be used in a function that returns a value; after a mismatch the output is
    // still returned and checked. A program that was killed or never started has status -1, which
    // matches none of the expected codes.
    EXPECT_EQ(expectedStatus, r.status) << args << "\n" << r.output;
    return r.output;
}

} // namespace

// The exit status tells the outcomes apart: 0 for requested help, 1 for a call without arguments,
// 78 for bad options or configuration files, 70 for a failure while working on the input.
TEST(GenApp, HelpExitCodesAndOptionErrors)
{
    TemporaryDirectory dir("schemac-app");
    const std::string help = programOutput("", 1);
    EXPECT_NE(std::string::npos, help.find("usage: schemacompiler [<option> ...] <file> ..."));
    EXPECT_NE(std::string::npos, help.find("Display help information on command line arguments."));
    EXPECT_NE(std::string::npos, help.find("Load configuration data from the given file."));
    // Every option and every setting the compiler reads is named.
    for (const char* setting :
         {"--fetch-remote", "--catalog=file", "--refuse-unheld", "SchemaCompiler.default.namespace",
          "SchemaCompiler.default.library", "SchemaCompiler.default.include ", "SchemaCompiler.default.src",
          "SchemaCompiler.default.includeRoot", "SchemaCompiler.default.copyright",
          "SchemaCompiler.default.alwaysInclude", "SchemaCompiler.default.attributes",
          "SchemaCompiler.default.preserveOptional", "SchemaCompiler.default.timestamps",
          "SchemaCompiler.schema[N][@targetNamespace]", "SchemaCompiler.schema[N][@location]",
          "SchemaCompiler.schema[N].namespace", "SchemaCompiler.schema[N].<key>"})
        EXPECT_NE(std::string::npos, help.find(setting)) << setting;

    // Help wins over the input file, which does not exist. Equal first and last positions mean the
    // usage text is not printed twice.
    const std::string helpAndFile = programOutput("--help nonexistent.xsd", 0);
    EXPECT_EQ(helpAndFile.find("usage:"), helpAndFile.rfind("usage:"));
    programOutput("-h", 0);
    programOutput("--bogus x.xsd", 78);
    // The option is known but its value is missing.
    programOutput("--config-file", 78);
    programOutput("-c " + Kivo::Test::shellQuote(dir.file("missing.properties")) + " x.xsd", 78);
    // The text is a well-formed property, which leaves the .txt ending as the reason for the
    // refusal.
    programOutput("-c " + Kivo::Test::shellQuote(dir.writeFile("settings.txt", "a=b")) + " x.xsd", 78);
    // A document that cannot be read fails the run.
    programOutput(Kivo::Test::shellQuote(dir.file("missing.xsd")), 70);
    // The key is present without a value. The file itself can be loaded, so the status is 70 and
    // not 78, and the message shows that the settings stopped the run, not the input.
    const std::string empty =
        dir.writeFile("empty.properties", "SchemaCompiler.schema[0][@targetNamespace]=\n");
    EXPECT_NE(std::string::npos, programOutput("-c " + Kivo::Test::shellQuote(empty) + " x.xsd", 70)
                                     .find("targetNamespace must be specified for schema element"));
}

TEST(GenApp, ArgumentsBecomeDocumentURIs)
{
    const std::string cwd = Kivo::Path::current();
    // No separator is added between the two parts, so this also relies on the current path ending
    // in a slash.
    EXPECT_EQ("file://" + cwd + "a.xsd", GenApp::documentURI("a.xsd"));
    // Characters with a meaning in URIs must be escaped, or # would start a fragment and ? a
    // query: # becomes %23, ? becomes %3F, and % itself %25.
    EXPECT_EQ("file:///tmp/with%20blank/x%23y%3Fz%25.xsd", GenApp::documentURI("/tmp/with blank/x#y?z%.xsd"));
    // An argument that already has a scheme is passed through unchanged.
    EXPECT_EQ("http://example.invalid/a.xsd", GenApp::documentURI("http://example.invalid/a.xsd"));
}

namespace
{

struct ConfigCase
{
    const char* what;
    const char* file;
    const char* text;
    // Runs after the sections are loaded. An ASSERT in it leaves only this function, not the loop
    // over the cases.
    std::function<void(const GenApp&)> check;
};

// Uses at, so a namespace without an entry throws and fails the test.
const SchemaInfo& info(const GenApp& app, const std::string& ns)
{
    return app.schemaInfos().at(ns);
}

} // namespace

// A section starts from the defaults and replaces only the settings it names itself; the cases
// below pin this down setting by setting.
TEST(GenApp, SettingsComeFromDefaultsAndSchemaSections)
{
    const ConfigCase cases[] = {
        {"defaults only", "a.properties", "SchemaCompiler.default.namespace = Shop\n",
         [](const GenApp& app)
         {
             ASSERT_EQ(1u, app.schemaInfos().size());
             const SchemaInfo& d = info(app, "");
             EXPECT_EQ("Shop", d.cppNamespace());
             EXPECT_EQ("", d.exportMacro());
             EXPECT_TRUE(d.attributes());
             EXPECT_FALSE(d.preserveOptional());
             EXPECT_FALSE(d.timestamps());
             // Without an include setting the working directory is used.
             EXPECT_EQ(Kivo::Path::current(), d.include().toString());
             EXPECT_EQ("Order.h", d.headerFor("Order"));
         }},
        {"first section of a namespace wins, last location wins", "b.properties",
         "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[0][@location] = first.xsd\n"
         "SchemaCompiler.schema[0].namespace = First\n"
         "SchemaCompiler.schema[1][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[1][@location] = second.xsd\n"
         "SchemaCompiler.schema[1].namespace = Second\n",
         [](const GenApp& app)
         {
             // The two settings follow opposite rules for a repeated namespace: section 0 fixes
             // the class settings, while section 1 still replaces the location.
             EXPECT_EQ("First", info(app, "urn:a").cppNamespace());
             EXPECT_EQ("second.xsd", app.schemaLocations().at("urn:a"));
         }},
        {"a gap ends the sections", "c.properties",
         "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[0].namespace = A\n"
         "SchemaCompiler.schema[2][@targetNamespace] = urn:c\n"
         "SchemaCompiler.schema[2].namespace = C\n",
         [](const GenApp& app)
         {
             // Sections are read from index 0 up to the first missing one. Index 1 is missing, so
             // section 2 is not reached, and the two entries are the defaults and urn:a.
             EXPECT_EQ(2u, app.schemaInfos().size());
             EXPECT_EQ(0u, app.schemaInfos().count("urn:c"));
         }},
        {"export macros", "d.properties",
         "SchemaCompiler.default.library = Shop\n"
         "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[0].namespace = A\n"
         "SchemaCompiler.schema[1][@targetNamespace] = urn:b\n"
         "SchemaCompiler.schema[1].namespace = B\n"
         "SchemaCompiler.schema[1].library = Data\n"
         "SchemaCompiler.schema[2][@targetNamespace] = urn:c\n"
         "SchemaCompiler.schema[2].namespace = C\n"
         "SchemaCompiler.schema[2].library =\n",
         [](const GenApp& app)
         {
             // The macro is the library name with _API added: Shop gives Shop_API.
             EXPECT_EQ("Shop_API", info(app, "").exportMacro());
             EXPECT_EQ("Shop_API", info(app, "urn:a").exportMacro());
             EXPECT_EQ("Data_API", info(app, "urn:b").exportMacro());
             // An empty library is not the same as an absent one: it switches the inherited macro
             // off.
             EXPECT_EQ("", info(app, "urn:c").exportMacro());
         }},
        {"copyright and always-include lists", "e.xml",
         "<config><SchemaCompiler>"
         "<default><copyright>\n\n   First line   \n\n  Second line \n   </copyright>"
         "<alwaysInclude>b.h ;, a.h,,;\n</alwaysInclude><attributes>false</attributes></default>"
         "<schema targetNamespace='urn:a'><namespace>A</namespace>"
         "<copyright>\n  Own line  \n  </copyright><alwaysInclude>own.h</alwaysInclude>"
         "<attributes>yes</attributes><timestamps>1</timestamps></schema>"
         "<schema targetNamespace='urn:b'><namespace>B</namespace></schema>"
         "</SchemaCompiler></config>",
         [](const GenApp& app)
         {
             // Lines are trimmed, and the blank line between the two texts is dropped.
             EXPECT_EQ((SchemaInfo::Lines{"First line", "Second line", ""}), info(app, "").copyright());
             // Both comma and semicolon separate, blanks are trimmed, and the empty entries
             // between adjacent separators vanish.
             EXPECT_EQ((SchemaInfo::Headers{"a.h", "b.h"}), info(app, "").alwaysInclude());
             // A section's own list replaces the default one; nothing is merged.
             EXPECT_EQ((SchemaInfo::Lines{"Own line"}), info(app, "urn:a").copyright());
             EXPECT_EQ((SchemaInfo::Headers{"own.h"}), info(app, "urn:a").alwaysInclude());
             // The default is false here, so true can only come from the section; yes and 1 both
             // count as true.
             EXPECT_TRUE(info(app, "urn:a").attributes());
             EXPECT_TRUE(info(app, "urn:a").timestamps());
             EXPECT_EQ(info(app, "").copyright(), info(app, "urn:b").copyright());
             EXPECT_EQ((SchemaInfo::Headers{"a.h", "b.h"}), info(app, "urn:b").alwaysInclude());
             EXPECT_FALSE(info(app, "urn:b").attributes());
         }},
        {"include directories and header names", "f.properties",
         "SchemaCompiler.default.includeRoot = /work/inc\n"
         "SchemaCompiler.default.include = /work/inc/Shop\n"
         "SchemaCompiler.default.src = /work/src\n"
         "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[0].namespace = A\n"
         "SchemaCompiler.schema[0].include = /work/inc/Shop/Orders\n"
         "SchemaCompiler.schema[1][@targetNamespace] = urn:b\n"
         "SchemaCompiler.schema[1].namespace = B\n"
         "SchemaCompiler.schema[1].include = ${KIVO_SCHEMAC_TEST_ROOT}/inc\n",
         [](const GenApp& app)
         {
             // The prefix is the include directory relative to the root: /work/inc/Shop below
             // /work/inc leaves Shop/.
             EXPECT_EQ("Shop/Order.h", info(app, "").headerFor("Order"));
             EXPECT_EQ("/work/src/", info(app, "").src().toString());
             EXPECT_EQ("Shop/Orders/", info(app, "urn:a").includePrefix());
             EXPECT_EQ("Shop/Orders/Order.h", info(app, "urn:a").headerFor("Order"));
             EXPECT_EQ("/work/src/", info(app, "urn:a").src().toString());
             // The variable expands to /work, which makes the include directory equal to the root
             // and leaves no prefix.
             EXPECT_EQ("Order.h", info(app, "urn:b").headerFor("Order"));
         }},
        // Without an include root, whatever the working directory, the
        // include directory is the root.
        {"no include root", "g.properties",
         "SchemaCompiler.default.include = /elsewhere/inc/Shop\n"
         "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n"
         "SchemaCompiler.schema[0].namespace = A\n"
         "SchemaCompiler.schema[0].include = /other/inc/A\n",
         [](const GenApp& app)
         {
             EXPECT_EQ("Order.h", info(app, "").headerFor("Order"));
             EXPECT_EQ("/elsewhere/inc/Shop/", info(app, "").includeRoot().toString());
             EXPECT_EQ("Order.h", info(app, "urn:a").headerFor("Order"));
             // The section's own include directory becomes its root, not the one from the
             // defaults.
             EXPECT_EQ("/other/inc/A/", info(app, "urn:a").includeRoot().toString());
         }},
    };
    ::setenv("KIVO_SCHEMAC_TEST_ROOT", "/work", 1);
    for (const ConfigCase& c : cases)
    {
        // Names the case in failure messages, which would otherwise all point at the same lines.
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir("schemac-config");
        ConfiguredApp configured(dir, c.file, c.text);
        configured.app().loadSchemaInfos();
        c.check(configured.app());
    }
}

TEST(GenApp, BadSectionsStopTheRun)
{
    TemporaryDirectory dir("schemac-config");
    {
        // The section names its target namespace but no C++ namespace, and the message must give
        // the full missing key.
        ConfiguredApp configured(dir, "a.properties", "SchemaCompiler.schema[0][@targetNamespace] = urn:a\n");
        Kivo::Test::expectThrows<Kivo::NotFoundException>([&] { configured.app().loadSchemaInfos(); },
                                                          "SchemaCompiler.schema[0].namespace");
    }
    {
        // No relative header prefix exists for a directory outside the root, so the pair is
        // refused.
        ConfiguredApp configured(dir, "b.properties",
                                 "SchemaCompiler.default.includeRoot = /work/inc\n"
                                 "SchemaCompiler.default.include = /elsewhere/inc\n");
        Kivo::Test::expectThrows<Kivo::InvalidArgumentException>(
            [&] { configured.app().loadSchemaInfos(); },
            "The include directory /elsewhere/inc/ is not inside the include root /work/inc/");
    }
    {
        // The same mistake as in the program run above, here checked by exception type.
        ConfiguredApp configured(dir, "c.properties", "SchemaCompiler.schema[0][@targetNamespace] =\n");
        Kivo::Test::expectThrows<Kivo::Util::EmptyOptionException>(
            [&] { configured.app().loadSchemaInfos(); },
            "targetNamespace must be specified for schema element");
    }
}
