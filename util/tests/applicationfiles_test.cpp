/*
 * Launches copies of a small test program from a temporary directory tree and judges, by what it
 * prints and how it exits, where it finds configuration files and how failures are reported. The
 * fixture sets up a new tree with one copy of the program before each test. Its run() starts the
 * copy, drains both pipes and then waits for the exit code. The tests place files around the
 * program first and then search the printed text, so the expected strings have to follow the
 * child's output format to the letter.
 */
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/pipe.h"
#include "kivo/pipestream.h"
#include "kivo/process.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

// Reads until the end of the stream, which comes once the writing end of the pipe is closed,
// normally when the child exits. It therefore blocks for as long as the child keeps the pipe open.
std::string readAll(Kivo::Pipe& pipe)
{
    Kivo::PipeInputStream istr(pipe);
    std::string result;
    Kivo::StreamCopier::copyToString(istr, result);
    return result;
}

// A copy of the test application at <temporary directory>/<location>/prog,
// run with arguments; the output of its main and its exit code.
class ProgramTree : public ::testing::Test
{
protected:
    // The directory of the program: two levels below the temporary one.
    std::string programDir() const { return _dir.path() + "/top/bin/"; }

    // Runs before each test on a fixture object of its own, so files left by one test do not reach
    // the next.
    void SetUp() override
    {
        Kivo::File(programDir()).createDirectories();
        // The build has to define KIVO_APP_CHILD as the path of the executable. The target
        // directory must exist by now, hence the order of these two lines.
        Kivo::File(KIVO_APP_CHILD).copyTo(programDir() + "prog");
    }

    std::string run(const std::vector<std::string>& args, int& exitCode, std::string* pErrors = nullptr,
                    const std::string& program = "prog")
    {
        Kivo::Pipe out, err;
        Kivo::ProcessHandle handle = Kivo::Process::launch(programDir() + program, args, nullptr, &out, &err);
        const std::string output = readAll(out);
        const std::string errors = readAll(err);
        if (pErrors)
            *pErrors = errors;
        // Waiting comes after reading: a child blocked on a full pipe would never exit, and wait()
        // would not return.
        exitCode = handle.wait();
        return output;
    }

    Kivo::Test::TemporaryDirectory _dir;
};

} // namespace

TEST_F(ProgramTree, RecordsItsOwnLocationAndFindsNoFileWhereThereIsNone)
{
    int rc = -1;
    const std::string output = run({"/load", "x", "/exit:5"}, rc);
    EXPECT_EQ(rc, 5);
    const std::string dir = programDir();
    // The count line comes first because it is printed in initialize(), before main(). argc is 4
    // for the program name and three arguments, but only "x" is left for main(), as the other two
    // are consumed as options.
    EXPECT_EQ(output, "count=0\n"
                      "application.path=" +
                          dir +
                          "prog\n"
                          "application.name=prog\n"
                          "application.baseName=prog\n"
                          "application.dir=" +
                          dir +
                          "\n"
                          "application.configDir=" +
                          dir +
                          "\n"
                          "application.argc=4\n"
                          "application.argv[1]=/load\n"
                          "value=\n"
                          "arg=x\n");
}

TEST_F(ProgramTree, FindsConfigurationFilesBesideTheProgramOnly)
{
    // In the first row both files are loaded and the XML value wins over the properties value. In
    // the rows with count=0 the configuration directory is still the program's own.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> files; // location below the tree, content
        const char* count;
        const char* configDir; // below the tree
        const char* value;
    } rows[] = {
        {{{"top/bin/prog.properties", "test.value=properties"},
          {"top/bin/prog.xml", "<c><test><value>xml</value></test></c>"}},
         "count=2",
         "top/bin/",
         "value=xml"},
        // A directory above the program's may be anyone's: not read.
        {{{"top/prog.ini", "[test]\nvalue=ini"}}, "count=0", "top/bin/", "value="},
        {{{"prog.properties", "test.value=two up"}, {"top/bin/prog.ini", "[test]\nvalue=ini"}},
         "count=1",
         "top/bin/",
         "value=ini"},
        {{{"top/bin/other.properties", "test.value=x"}}, "count=0", "top/bin/", "value="},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.files.front().first);
        for (const auto& [location, content] : row.files)
            _dir.writeFile(location, content);
        int rc = -1;
        const std::string output = run({"/load"}, rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(output.find(std::string(row.count) + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find("application.configDir=" + _dir.path() + "/" + row.configDir + "\n"),
                  std::string::npos)
            << output;
        // The added newline ties the match to the end of the line; without it "value=" would also
        // be found in "value=ini".
        EXPECT_NE(output.find(std::string(row.value) + "\n"), std::string::npos) << output;
        // The rows share one tree. A prog.xml left over from the first row would raise the count
        // of the second.
        for (const auto& file : row.files)
            Kivo::File(_dir.file(file.first)).remove();
    }
}

TEST_F(ProgramTree, ExitCodesTellWhichStepFailed)
{
    // A rejected command line and a failing initialize() both end with 78, an exception leaving
    // main() with 70.
    const struct
    {
        std::vector<std::string> args;
        int rc;
        const char* logged;
    } rows[] = {
        {{"/fail-init"}, 78, "Data error: bad configuration"},
        {{"/fail-main"}, 70, "I/O error: main failed"},
        {{"/nothing"}, 78, "Unknown option specified: nothing"},
        {{"/exit"}, 78, "Missing option argument: exit requires code"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.args.front());
        int rc = -1;
        std::string errors;
        run(row.args, rc, &errors);
        EXPECT_EQ(rc, row.rc);
        EXPECT_NE(errors.find(row.logged), std::string::npos) << errors;
    }
}

TEST_F(ProgramTree, ADebugProgramNamedWithATrailingDUsesTheReleaseProgramsFiles)
{
    Kivo::File(programDir() + "prog").copyTo(programDir() + "progd");
    _dir.writeFile("top/bin/prog.properties", "test.value=release");
    int rc = -1;
    std::string output = run({"/load"}, rc, nullptr, "progd");
#if defined(KIVO_DEBUG)
    // With KIVO_DEBUG the name progd also leads to prog.properties, so its single entry is found.
    const char* expected[] = {"count=1\n", "value=release\n"};
#else
    const char* expected[] = {"count=0\n", "value=\n"};
#endif
    for (const char* line : expected)
        EXPECT_NE(output.find(line), std::string::npos) << output;

    // The program's own file is looked for first.
    _dir.writeFile("top/bin/progd.properties", "test.value=debug");
    output = run({"/load"}, rc, nullptr, "progd");
    // Holds with and without KIVO_DEBUG, as the file now bears the program's full name.
    // prog.properties is still there, so this also shows which of the two values wins.
    EXPECT_NE(output.find("value=debug\n"), std::string::npos) << output;
}
