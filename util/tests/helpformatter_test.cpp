/*
 * Checks the help text of a HelpFormatter character by character, including trailing spaces and
 * line breaks. Small builders make an OptionSet, a formatter is set up over it, and helpText turns
 * its output into a string to compare. The tests change style, width and indent on one formatter
 * between calls, so later expectations depend on the settings made before them.
 */
#include "kivo/util/helpformatter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kivo::Util;

namespace
{

OptionSet programOptions()
{
    OptionSet options;
    options.addOption(Option("help", "h", "Display help information on command line arguments."));
    options.addOption(Option("config-file", "c", "Load configuration data from a file.").argument("file"));
    return options;
}

// With no short name the name column is just "/x", two characters, so after the two-space gap a
// description starts at column 4 unless an indent is set.
OptionSet oneOption(const std::string& description)
{
    OptionSet options;
    options.addOption(Option("x", "", description));
    return options;
}

std::string helpText(const HelpFormatter& formatter)
{
    std::ostringstream ostr;
    formatter.format(ostr);
    return ostr.str();
}

} // namespace

TEST(HelpFormatter, AlignsDescriptionsAfterTheWidestNames)
{
    const OptionSet options = programOptions();
    HelpFormatter formatter(options);
    formatter.setCommand("prog");
    EXPECT_EQ(helpText(formatter), "usage: prog\n"
                                   "/help              Display help information on command line arguments.\n"
                                   "/config-file=file  Load configuration data from a file.\n");

    // The Unix names are longer, so the indent is computed again: "-cfile, --config-file=file" has
    // 26 characters and two spaces make 28, against 17 + 2 = 19 before. The help description now
    // wraps, since 28 + 51 = 79 is one more than the 78 columns.
    formatter.setUnixStyle(true);
    formatter.setAutoIndent();
    EXPECT_EQ(helpText(formatter), "usage: prog\n"
                                   "-h, --help                  Display help information on command line \n"
                                   "                            arguments.\n"
                                   "-cfile, --config-file=file  Load configuration data from a file.\n");
}

TEST(HelpFormatter, ShowsOptionalArgumentsInBrackets)
{
    OptionSet options;
    options.addOption(Option("level", "l", "Log level.").argument("value", false));
    HelpFormatter formatter(options);
    EXPECT_EQ(helpText(formatter), "usage: \n/level[=value]  Log level.\n");
    formatter.setUnixStyle(true);
    formatter.setAutoIndent();
    EXPECT_EQ(helpText(formatter), "usage: \n-l[value], --level[=value]  Log level.\n");
}

TEST(HelpFormatter, WrapsUsageHeaderDescriptionsAndFooter)
{
    const struct
    {
        const char* description;
        // Counts the whole line with its indent: at width 10 and indent 4, six characters remain,
        // so the 14-letter word splits into 6, 6 and 2.
        int width;
        int indent; // -1 keeps the computed indent
        const char* options;
    } rows[] = {
        {"aaa bbb ccc ddd", 12, -1, "/x  aaa bbb \n    ccc ddd\n"},
        // A word longer than the line is cut into pieces of a line each.
        {"abcdefghijklmn", 10, -1, "/x  abcdef\n    ghijkl\n    mn\n"},
        // An indent left of the names puts the description on its own line.
        {"a\tb", 78, 0, "/x  \na   b\n"},
        {"a\tb c", 78, 2, "/x  \n  a b c\n"},
        {"one\ntwo  three", 78, -1, "/x  one\n    two  three\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.description);
        const OptionSet options = oneOption(row.description);
        HelpFormatter formatter(options);
        formatter.setWidth(row.width);
        // The -1 marker must not reach setIndent, which rejects negative values.
        if (row.indent >= 0)
            formatter.setIndent(row.indent);
        EXPECT_EQ(helpText(formatter), std::string("usage: \n") + row.options);
    }

    const OptionSet options = oneOption("desc");
    HelpFormatter formatter(options);
    // "usage: " does not count towards the 20 columns: "prog aaaa bbbb cccc" takes 19, and "dddd"
    // would make 24. The continuation is indented by 5, the length of "prog" and a space.
    formatter.setWidth(20);
    formatter.setCommand("prog");
    formatter.setUsage("aaaa bbbb cccc dddd");
    formatter.setHeader("Header text.");
    formatter.setFooter("Footer.");
    EXPECT_EQ(helpText(formatter), "usage: prog aaaa bbbb cccc \n     dddd\n"
                                   "Header text.\n\n"
                                   "/x  desc\n"
                                   "\nFooter.\n");
}

TEST(HelpFormatter, ChecksWidthAndIndent)
{
    const OptionSet empty;
    HelpFormatter formatter(empty);
    formatter.setCommand("prog");
    EXPECT_EQ(helpText(formatter), "usage: prog\n");
    // An indent must lie from 0 to width - 1. With the default width, 78 is refused and 77 is the
    // largest value accepted.
    EXPECT_THROW(formatter.setIndent(78), Kivo::AssertionViolationException);
    EXPECT_THROW(formatter.setIndent(-1), Kivo::AssertionViolationException);
    EXPECT_THROW(formatter.setWidth(0), Kivo::AssertionViolationException);
    formatter.setIndent(77);
}
