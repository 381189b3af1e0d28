/*
 * Checks what assertion and bugcheck macros throw, how their messages are composed, and what the
 * debugger helpers write to stderr. Most tests note the line number of a macro, let it throw, and
 * compare the caught text with expectedSuffix(). Some results depend on whether KIVO_DEBUG is
 * defined, so those tests carry one expectation for each configuration.
 */
#include "kivo/bugcheck.h"
#include "kivo/debugger.h"
#include "kivo/exception.h"
#include "kivo/path.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;

namespace
{

std::string expectedSuffix(int line)
{
    return std::string("in file \"") + __FILE__ + "\", line " + std::to_string(line);
}

} // namespace

TEST(Bugcheck, FailedAssertionNamesConditionFileAndLine)
{
    int x = 1;
    int line = 0;
    try
    {
        // The macro reports its own line, so this statement must stay directly above it.
        line = __LINE__ + 1;
        KIVO_ASSERT(x == 2);
        // Reached only if nothing was thrown; without it the test would pass silently.
        FAIL();
    }
    catch (const AssertionViolationException& exc)
    {
        // The stringised condition keeps its tokens, white space reduced.
        EXPECT_EQ(exc.message(), "x == 2 " + expectedSuffix(line));
        EXPECT_EQ(exc.displayText(), "Assertion violation: x == 2 " + expectedSuffix(line));
        EXPECT_EQ(exc.code(), 0);
    }
}

// A library's report names its source below the neutral root of the
// build, not the directory the build ran in.
TEST(Bugcheck, ReportsNameSourcesBelowANeutralRoot)
{
    const std::string root = KIVO_SOURCE_ROOT;
    // The root is joined to the relative path as it is, so it must already end in a separator.
    EXPECT_EQ(std::string(__FILE__), root + "foundation/tests/bugcheck_test.cpp");
    try
    {
        // The path has no directory at index 5, which trips an assertion inside the library's own
        // source.
        Path("a/b").directory(5);
        FAIL();
    }
    catch (const AssertionViolationException& exc)
    {
        EXPECT_NE(exc.message().find("in file \"" + root + "foundation/src/path.cpp\""), std::string::npos)
            << exc.message();
    }
}

TEST(Bugcheck, EachReportThrowsItsClassWithComposedMessage)
{
    const char* pNull = nullptr;
    int line = __LINE__ + 1;
    EXPECT_THROW(KIVO_ASSERT_NOT_NULL(pNull), NullPointerException);
    try
    {
        KIVO_ASSERT_NOT_NULL(pNull);
    }
    catch (const NullPointerException& exc)
    {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(exc.message().rfind("pNull in file \"", 0), 0u);
    }

    try
    {
        line = __LINE__ + 1;
        KIVO_BUGCHECK();
    }
    catch (const BugcheckException& exc)
    {
        EXPECT_EQ(exc.displayText(), "Bugcheck: " + expectedSuffix(line));
    }

    try
    {
        line = __LINE__ + 1;
        KIVO_BUGCHECK_MSG("bad state");
    }
    catch (const BugcheckException& exc)
    {
        EXPECT_EQ(exc.message(), "bad state " + expectedSuffix(line));
    }

    try
    {
        line = __LINE__ + 1;
        Bugcheck::bugcheck(nullptr, __FILE__, line);
    }
    catch (const BugcheckException& exc)
    {
        // With a null text the message is the suffix alone, without a leading space.
        EXPECT_EQ(exc.message(), expectedSuffix(line));
    }
}

TEST(Bugcheck, DebugOnlyAssertionFollowsTheConfiguration)
{
    bool reached = false;
    // The flag set after the macro tells whether the false condition ended the function or was
    // passed over.
    auto check = [&]
    {
        KIVO_ASSERT_DEBUG(1 + 1 == 3);
        reached = true;
    };
#if defined(KIVO_DEBUG)
    EXPECT_THROW(check(), AssertionViolationException);
    EXPECT_FALSE(reached);
#else
    EXPECT_NO_THROW(check());
    EXPECT_TRUE(reached);
#endif
}

TEST(Debugger, ReportsWriteBannersOnlyInDebugAndNeverStopAnUntracedProcess)
{
    ASSERT_FALSE(Debugger::isAttached()) << "the tests are not meant to run under a debugger";
    const std::string banner = "\n%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n";
    testing::internal::CaptureStderr();
    KIVO_BREAK_MSG("hello");
    // Sits between the two macros, so the first is at line - 1 and the second at line + 1; the
    // three must stay adjacent.
    int line = __LINE__;
    KIVO_BREAK();
    // Ends the capture before the comparisons, so their own failure output is not swallowed.
    std::string err = testing::internal::GetCapturedStderr();
#if defined(KIVO_DEBUG)
    std::string first =
        banner + "hello [in file \"" + __FILE__ + "\", line " + std::to_string(line - 1) + "]" + banner;
    std::string second =
        banner + "BREAK [in file \"" + __FILE__ + "\", line " + std::to_string(line + 1) + "]" + banner;
    EXPECT_EQ(err, first + second);
#else
    EXPECT_EQ(err, "");
#endif
    (void)line;
}

TEST(Debugger, FailedAssertionWritesDiagnosticBeforeThrowing)
{
    testing::internal::CaptureStderr();
    EXPECT_THROW(KIVO_ASSERT(false), AssertionViolationException);
    std::string err = testing::internal::GetCapturedStderr();
#if defined(KIVO_DEBUG)
    // Only the beginning is compared, as the file and line that follow vary with the source.
    EXPECT_NE(err.find("Assertion violation: false [in file \""), std::string::npos);
#else
    EXPECT_EQ(err, "");
#endif
}
