/*
 * Runs the device compiler as a child process on small configurations and checks its exit code,
 * its printed text and the files it leaves behind. A test builds service entries with
 * switchPower(), has config() write them to a properties file in a temporary directory, and passes
 * that file to run(), which waits for the end and collects the result. The generated files are
 * then looked for in include and src below the same directory. The last test calls
 * DeviceCompilerApp::openFiles directly, to provoke a failure between the two files of a pair.
 */
#include "kivo/upnp/devicecompiler/devicecompilerapp.h"

#include "kivo/exception.h"
#include "kivo/path.h"
#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using Kivo::Test::ChildProcess;
using Kivo::Test::TemporaryDirectory;
using Kivo::UPnP::DeviceCompiler::DeviceCompilerApp;

namespace
{

const std::string DATA = DEVICECOMPILER_TEST_DATA_DIR;
// Built from DATA, so it has to stay below it: constants in one source file are initialized from
// top to bottom.
const std::string SWITCH = DATA + "/gupnp-tools/SwitchPower-scpd.xml";
const std::string SWITCH_URN = "urn:schemas-upnp-org:service:SwitchPower:1";

// Carries the output next to the exit code, so that a failed check can print what the program
// said.
struct ProgramRun
{
    int exitCode;
    std::string output;
};

// Runs the program in the directory with the arguments; its standard output
// and error together.
ProgramRun run(const TemporaryDirectory& dir, std::vector<std::string> args)
{
    // The program path goes first in the list. The vector is a copy, so the caller's table of
    // arguments stays as it was.
    args.insert(args.begin(), DEVICECOMPILER_PROGRAM);
    ChildProcess::Options options;
    options.outputFile = dir.file("output.txt");
    ChildProcess child(args, options);
    // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(child.waitForEnd(std::chrono::seconds(30)));
    return ProgramRun{child.exitCode(), dir.readFile("output.txt")};
}

// A configuration of the output settings and one line per service entry.
std::string config(const TemporaryDirectory& dir, const std::vector<std::string>& services,
                   const std::string& extra = "")
{
    // The extra text stands directly before the service lines, so it must end with a newline or
    // the first service line would run into it.
    std::string text = "DeviceCompiler.output.namespace = Lights::Control\n"
                       "DeviceCompiler.output.include = " +
                       dir.file("include") + "\nDeviceCompiler.output.src = " + dir.file("src") + "\n" +
                       extra;
    for (const std::string& line : services)
        text += "DeviceCompiler.input.services." + line + "\n";
    // The file name is fixed, so a directory holds one configuration at a time; a test that needs
    // two uses two directories.
    return dir.writeFile("run.properties", text);
}

// Gives the three lines of one entry without the common prefix, which config() adds. Index 2 with
// "Other" yields "service[2].class = Other" and the matching type and description lines.
std::vector<std::string> switchPower(int index, const std::string& className = "SwitchPower",
                                     const std::string& description = SWITCH)
{
    const std::string key = "service[" + std::to_string(index) + "].";
    return {key + "class = " + className, key + "type = " + SWITCH_URN, key + "description = " + description};
}

// Appends the right list to a copy of the left one and keeps the order, so tests can write a
// service list as a sum of entries.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// True for a directory as well as for a file; a failing stat for whatever reason counts as not
// existing.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(DeviceCompilerApp, UsageAndExitCodes)
{
    TemporaryDirectory dir("devicecompiler-app");
    const std::string cfg = config(dir, switchPower(0));
    // Help wins over everything after it: with "--help" or "-h" the run ends with 0 and writes
    // nothing, even when a configuration or an unknown option follows. Bad options give 78. The
    // row that generates code has to stay last, since the rows share one directory and a header
    // left by an earlier row would break those that expect none.
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        const char* output;
        bool generated;
    } cases[] = {
        {{}, 0, "The following command line options are supported:", false},
        {{"--interface"}, 0, "usage: ", false},
        {{"--help", cfg}, 0, "--define=<name>=<value>", false},
        // The help says what the option does: it is refused.
        {{"--help"}, 0, "Refused: its interface classes would derive from", false},
        {{"-h", "--no-such-option", cfg}, 0, "Generate service implementation class.", false},
        {{"--no-such-option", cfg}, 78, "", false},
        {{"--define"}, 78, "", false},
        // Its classes would derive from a base class nothing provides.
        {{"-p", cfg}, 78, "plinth", false},
        {{cfg}, 0, "", true},
    };
    for (const auto& c : cases)
    {
        const ProgramRun result = run(dir, c.args);
        EXPECT_EQ(c.exitCode, result.exitCode) << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.output)) << result.output;
        EXPECT_EQ(c.generated, exists(dir.file("include/SwitchPower.h"))) << result.output;
    }
}

TEST(DeviceCompilerApp, ServiceListsAndErrors)
{
    // Entries are read from index 0 up to the first missing index. A list that starts at 1 is
    // therefore empty and still a success, and in a list with 0 and 2 only entry 0 is generated.
    // Two entries with the same class fail with 70, but the pair written for the first one stays.
    const struct
    {
        std::vector<std::string> services;
        int exitCode;
        std::string message;
        std::vector<std::string> written;
    } cases[] = {
        {switchPower(1), 0, "", {}},
        {switchPower(0) + switchPower(2, "Other"), 0, "", {"SwitchPower"}},
        {switchPower(0) + switchPower(1), 70, "SwitchPower", {"SwitchPower"}},
        {switchPower(0, "Broken", DATA + "/badreference.xml"),
         70,
         "illegal reference to state variable: Nowhere",
         {}},
        {{"service[0].class = X", "service[0].type = urn:schemas-upnp-org:thing:X:1",
          "service[0].description = " + SWITCH},
         70,
         "URN must contain 'device' or 'service'",
         {}},
        {{"service[0].class = X", "service[0].type = " + SWITCH_URN},
         70,
         "DeviceCompiler.input.services.service[0].description",
         {}},
        {switchPower(0, "${cls}"), 0, "", {"Defined"}},
    };
    for (const auto& c : cases)
    {
        // A new directory for each row, so the checks for absent files are not misled by an
        // earlier row.
        TemporaryDirectory dir("devicecompiler-list");
        // The definition is passed with every row but matters only to the last, where the class
        // name "${cls}" becomes "Defined".
        const ProgramRun result = run(dir, {"-Dcls=Defined", config(dir, c.services)});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.message)) << result.output;
        for (const std::string& name : c.written)
        {
            EXPECT_TRUE(exists(dir.file("include/" + name + ".h")) &&
                        exists(dir.file("src/" + name + ".cpp")))
                << name;
        }
        // Nothing past a gap in the list, no half pair of a failed class.
        EXPECT_FALSE(exists(dir.file("include/Broken.h")) || exists(dir.file("src/Broken.cpp")));
        EXPECT_FALSE(exists(dir.file("include/Other.h")));
        // Rows that expect some output are left out here, because most of them do write
        // SwitchPower.h.
        if (c.written.empty())
        {
            EXPECT_FALSE(exists(dir.file("include/SwitchPower.h")));
        }
    }
}

TEST(DeviceCompilerApp, DefinesSplitAtTheFirstEqualSign)
{
    TemporaryDirectory dir("devicecompiler-define");
    // With a defined as "X=1" and b defined without a value, "${a}${b}" expands to "X=1".
    // Splitting at the last equal sign would have defined "a=X" instead and left a unknown.
    const std::string cfg = config(dir, switchPower(0, "${a}${b}"));
    EXPECT_EQ(0, run(dir, {"-Da=X=1", "--define=b", cfg}).exitCode);
    // "X=1" is no valid class name, but it is what the definition says.
    EXPECT_TRUE(exists(dir.file("include/X=1.h")));
}

TEST(DeviceCompilerApp, ImplementationFilesAreNeverOverwritten)
{
    TemporaryDirectory dir("devicecompiler-impl");
    // The entry names its implementation class itself. The library setting shows up as the macro
    // Lights_API in the class declaration, and the alwaysInclude header in both generated headers.
    const std::string cfg =
        config(dir, switchPower(0) + std::vector<std::string>{"service[0].implClass = Lamp"},
               "DeviceCompiler.output.alwaysInclude = extra.h\n"
               "DeviceCompiler.output.library = Lights\n");

    // Asking for the implementation alone must not write the interface, which the next line
    // checks.
    ASSERT_EQ(0, run(dir, {"--implementation", cfg}).exitCode);
    EXPECT_FALSE(exists(dir.file("include/SwitchPower.h")));
    // Kept for comparison with the header after the second run.
    const std::string header = dir.readFile("include/Lamp.h");
    EXPECT_NE(std::string::npos, header.find("class Lights_API Lamp: public Lights::Control::SwitchPower"));
    EXPECT_NE(std::string::npos, header.find("#include \"extra.h\"\n"));

    // Stands for code a user has filled in. Text the generator would not produce makes an
    // overwrite visible.
    dir.writeFile("src/Lamp.cpp", "// mine\n");
    // This run writes the interface for the first time while both Lamp files already exist, so it
    // shows that one pair is generated and the other is left alone.
    ASSERT_EQ(0, run(dir, {"-i", "-m", cfg}).exitCode);
    EXPECT_EQ(header, dir.readFile("include/Lamp.h"));
    EXPECT_EQ("// mine\n", dir.readFile("src/Lamp.cpp"));
    EXPECT_NE(std::string::npos, dir.readFile("include/SwitchPower.h").find("#include \"extra.h\"\n"));

    // Only one file of the pair: nothing is created for it.
    ASSERT_EQ(0, std::remove(dir.file("include/Lamp.h").c_str()));
    // src/Lamp.cpp is still there, and that alone is enough to keep the generator from writing the
    // header again.
    ASSERT_EQ(0, run(dir, {"-m", cfg}).exitCode);
    EXPECT_FALSE(exists(dir.file("include/Lamp.h")));

    // An empty implementation class name: none is written.
    TemporaryDirectory none("devicecompiler-noimpl");
    const std::string noImpl =
        config(none, switchPower(0) + std::vector<std::string>{"service[0].implClass ="});
    ASSERT_EQ(0, run(none, {"-m", noImpl}).exitCode);
    // SwitchPowerImpl is the name used when the implClass key is absent, so this shows that a key
    // with no value does not fall back to the default.
    EXPECT_FALSE(exists(none.file("include/SwitchPowerImpl.h")));
}

TEST(DeviceCompilerApp, ReadmeLayoutCompiles)
{
    // A C++ namespace that names no directory: MyDevice in include/mydevice.
    TemporaryDirectory dir("devicecompiler-readme");
    // Written out here because config() fixes both the namespace and the include directory, and
    // this test needs the two to differ.
    const std::string cfg = dir.writeFile(
        "readme.properties",
        "DeviceCompiler.output.namespace = MyDevice\n"
        "DeviceCompiler.output.include = " +
            dir.file("include/mydevice") + "\nDeviceCompiler.output.src = " + dir.file("src") +
            "\nDeviceCompiler.input.services.service[0].class = SwitchPower\n"
            "DeviceCompiler.input.services.service[0].type = " +
            SWITCH_URN + "\nDeviceCompiler.input.services.service[0].description = " + SWITCH + "\n");
    ASSERT_EQ(0, run(dir, {"-i", "-m", cfg}).exitCode);
    for (const char* source : {"src/SwitchPower.cpp", "src/SwitchPowerImpl.cpp"})
    {
        // Only include/mydevice and the library headers are on the search path, so an include
        // spelled "MyDevice/SwitchPower.h" would not be found and the test would fail.
        const std::string command = std::string(DEVICECOMPILER_CXX) + " -std=c++17 -fsyntax-only -I " +
                                    dir.file("include/mydevice") + " -I " DEVICECOMPILER_INCLUDES " " +
                                    dir.file(source) + " > " + dir.file("cxx.txt") + " 2>&1";
        // The compiler's messages went to a file so that they can be shown with the source that
        // failed.
        EXPECT_EQ(0, std::system(command.c_str())) << source << "\n" << dir.readFile("cxx.txt");
    }
}

TEST(DeviceCompilerApp, OpenFilesLeavesNoHalfPair)
{
    TemporaryDirectory dir("devicecompiler-open");
    ASSERT_EQ(0, ::mkdir(dir.file("inc").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(dir.file("src").c_str(), 0755));
    // A directory in the place of the source file makes opening it fail reliably, even for a user
    // whom file permissions would not stop.
    ASSERT_EQ(0, ::mkdir(dir.file("src/Svc.cpp").c_str(), 0755));
    std::ofstream header, source;
    try
    {
        DeviceCompilerApp::openFiles(Kivo::Path(dir.file("inc")), Kivo::Path(dir.file("src")), "Svc", true,
                                     header, source);
        FAIL() << "no exception";
    }
    catch (const Kivo::FileException& exc)
    {
        EXPECT_EQ("Failed to create file " + dir.file("src/Svc.cpp") +
                      ". Please make sure the file is writable.",
                  exc.message());
    }
    // The header must not outlive the failure to open the source, or a later run would find half a
    // pair.
    EXPECT_FALSE(exists(dir.file("inc/Svc.h")));
    // With false as the fourth argument the existing Svc.cpp is reason enough to decline: the call
    // returns false instead of throwing, and again no header appears.
    EXPECT_FALSE(DeviceCompilerApp::openFiles(Kivo::Path(dir.file("inc")), Kivo::Path(dir.file("src")), "Svc",
                                              false, header, source));
    EXPECT_FALSE(exists(dir.file("inc/Svc.h")));
}
