// The device compiler over service descriptions shipped in Debian packages
// (tests/corpus, each package's copyright file beside its documents): every
// document either gives an interface and an implementation class that
// compile, or the run fails with exit code 70 and one line that names the
// construct and where it is.

#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

using Kivo::Test::ChildProcess;
using Kivo::Test::TemporaryDirectory;

namespace
{

// One row of the table and the parameter of one test. The refusal field decides which half of the
// test runs: the checks on the failure message or the compilation of the generated code.
struct Document
{
    const char* path;    // below tests/
    const char* refusal; // empty when the code must compile, else part of the one-line message
    const char* why;     // why a refusal is right
};

// Shares the type of the refusal field and must stay a valid pointer, because the test
// dereferences that field to choose its branch.
const char* const COMPILES = "";

// GoogleTest finds this by argument-dependent lookup and prints the path when a parameterized test
// fails. Without it the struct would be shown as raw bytes.
void PrintTo(const Document& doc, std::ostream* out)
{
    *out << doc.path;
}

// Adding a row adds a test. A refusal text carries line and column, so editing a corpus document
// can shift it. The last entry joins string literals around DEVICECOMPILER_TESTS_DIR, so that
// macro has to expand to a literal.
const Document DOCUMENTS[] = {
    {"data/gupnp-tools/SwitchPower-scpd.xml", COMPILES, ""},
    {"data/gupnp-tools/Dimming-scpd.xml", COMPILES, ""},
    {"corpus/gupnp-tools/network-light-desc.xml",
     "network-light-desc.xml:2:0: document element \"root\" is not \"scpd\"", "a device description"},
    {"corpus/miniupnpd/igd1/L3F.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd1/WANCfg.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd1/WANIPCn.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd1/rootDesc.xml", "rootDesc.xml:2:0: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/miniupnpd/igd2/DP.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd2/L3F.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd2/WANCfg.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd2/WANIP6FC.xml", COMPILES, ""},
    // AddAnyPortMapping has an in and an out argument "NewExternalPort".
    {"corpus/miniupnpd/igd2/WANIPCn.xml", COMPILES, ""},
    {"corpus/miniupnpd/igd2/rootDesc.xml", "rootDesc.xml:2:0: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/minidlna/ConnectionMgr.xml", COMPILES, ""},
    {"corpus/minidlna/ContentDir.xml", COMPILES, ""},
    {"corpus/minidlna/X_MS_MediaReceiverRegistrar.xml", COMPILES, ""},
    {"corpus/minidlna/rootDesc.xml", "rootDesc.xml:2:0: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/gerbera/cds.xml", COMPILES, ""},
    {"corpus/gerbera/cm.xml", COMPILES, ""},
    {"corpus/gerbera/mr_reg.xml", COMPILES, ""},
    {"corpus/rygel/AVTransport2.xml", COMPILES, ""},
    {"corpus/rygel/BasicManagement2.xml", COMPILES, ""},
    {"corpus/rygel/ConnectionManager.xml", COMPILES, ""},
    {"corpus/rygel/ContentDirectory-NoTrack.xml", COMPILES, ""},
    {"corpus/rygel/ContentDirectory.xml", COMPILES, ""},
    {"corpus/rygel/EnergyManagement.xml", COMPILES, ""},
    {"corpus/rygel/RemoteUIServerService.xml", COMPILES, ""},
    {"corpus/rygel/RenderingControl2.xml", COMPILES, ""},
    {"corpus/rygel/X_MS_MediaReceiverRegistrar1.xml", COMPILES, ""},
    {"corpus/rygel/MediaRenderer2.xml", "MediaRenderer2.xml:1:21: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/rygel/MediaServer3.xml", "MediaServer3.xml:1:21: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/rygel/RuihServer2.xml", "RuihServer2.xml:1:21: document element \"root\" is not \"scpd\"",
     "a device description"},
    {"corpus/rygel/UIList.xml",
     "Invalid token in '" DEVICECOMPILER_TESTS_DIR "/corpus/rygel/UIList.xml', line 1 column 94",
     "not well-formed: two attributes without white space between them"},
};

// The text with every character other than a letter or digit replaced by "_".
std::string underscored(std::string text)
{
    // The cast matters: isalnum has undefined behaviour for a negative char, which a byte above
    // 127 can be where char is signed.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return text;
}

// The document's file name made a class name.
std::string classNameOf(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // Only the last extension is cut, before the replacement would turn its dot into an
    // underscore: "corpus/rygel/ContentDirectory-NoTrack.xml" gives "ContentDirectory_NoTrack".
    return underscored(name.substr(0, name.rfind('.')));
}

// True when the compiler accepts the source; -fsyntax-only checks it fully without leaving an
// object file. Both include and include/Corpus are searched, so a generated header is found by its
// bare name as well as below Corpus/.
bool compiles(const TemporaryDirectory& dir, const std::string& source)
{
    const std::string command = std::string(DEVICECOMPILER_CXX) + " -std=c++17 -fsyntax-only -I " +
                                dir.file("include") + " -I " + dir.file("include/Corpus") +
                                " -I " DEVICECOMPILER_INCLUDES " " + source + " 2>&1";
    return std::system(command.c_str()) == 0;
}

// Holds no state. Each test body makes its own temporary directory, so documents with the same
// file name cannot disturb one another.
class Corpus : public testing::TestWithParam<Document>
{
};

} // namespace

TEST_P(Corpus, CompilesOrIsRefusedInOneLine)
{
    const Document& doc = GetParam();
    // The same name serves as class, as service type in the URN and as stem of the generated
    // files, which is how the checks below know what to open.
    const std::string className = classNameOf(doc.path);
    TemporaryDirectory dir("devicecompiler-corpus");
    // A single entry at index 0. No implClass is given, so the implementation is expected under
    // the class name followed by "Impl".
    const std::string config = dir.writeFile(
        "run.properties",
        "DeviceCompiler.output.namespace = Corpus\n"
        "DeviceCompiler.output.include = " +
            dir.file("include/Corpus") + "\nDeviceCompiler.output.src = " + dir.file("src") +
            "\nDeviceCompiler.input.services.service[0].class = " + className +
            "\nDeviceCompiler.input.services.service[0].type = urn:schemas-upnp-org:service:" + className +
            ":1\nDeviceCompiler.input.services.service[0].description = " + DEVICECOMPILER_TESTS_DIR "/" +
            doc.path + "\n");
    ChildProcess::Options options;
    options.outputFile = dir.file("output.txt");
    ChildProcess child({DEVICECOMPILER_PROGRAM, "--interface", "--implementation", config}, options);
    // The exit code and the output file mean something only after the program has ended, so a
    // timeout stops the test here.
    ASSERT_TRUE(child.waitForEnd(std::chrono::seconds(60)));
    const std::string output = dir.readFile("output.txt");

    if (*doc.refusal)
    {
        EXPECT_EQ(70, child.exitCode()) << output;
        // Searched for as a part, since the message may have more text around it. The reason from
        // the table is printed only on failure.
        EXPECT_NE(std::string::npos, output.find(doc.refusal)) << output << "(" << doc.why << ")";
        // Exactly one newline in everything the program printed, so progress text or a second
        // message also fails the test.
        EXPECT_EQ(1, std::count(output.begin(), output.end(), '\n')) << output;
        return;
    }
    // Stops the test on failure, as there would be no generated files worth reading.
    ASSERT_EQ(0, child.exitCode()) << output;
    // The interface source is compiled by itself first, so an error in it is reported separately
    // from one in the implementation.
    EXPECT_TRUE(compiles(dir, dir.file("src/" + className + ".cpp")));
    // An instance of the implementation only compiles when it overrides
    // every method of the interface.
    const std::string impl =
        dir.writeFile("instance.cpp", dir.readFile("src/" + className + "Impl.cpp") +
                                          "\nstatic Corpus::" + className + "Impl instance;\n");
    EXPECT_TRUE(compiles(dir, impl));
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. Dropping the first directory but keeping the package does both:
// "corpus/miniupnpd/igd1/L3F.xml" becomes "miniupnpd_igd1_L3F_xml", distinct from the igd2
// document.
INSTANTIATE_TEST_SUITE_P(Packages, Corpus, testing::ValuesIn(DOCUMENTS),
                         [](const testing::TestParamInfo<Document>& info)
                         {
                             const std::string path = info.param.path;
                             return underscored(path.substr(path.find('/') + 1));
                         });
