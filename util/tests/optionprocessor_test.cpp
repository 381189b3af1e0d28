/*
 * Runs argument lists through an OptionProcessor and checks what becomes of each argument and
 * where processing stops. The processor keeps state between calls: options already seen, groups in
 * use, an option still waiting for its argument, and whether "--" has ended the options. For that
 * reason transcript makes a new one per list and ends with checkRequired. The tables compare the
 * resulting one-line record; the last test calls the processor directly to look at its state after
 * failures.
 */
#include "kivo/util/optionexception.h"
#include "kivo/util/optionprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo::Util;

namespace
{

// Feeds the arguments to a processor and describes what happened to each:
// "name=value" for a completed option, "+" for an argument consumed
// without completing one, "." for a plain argument; then "ok" after a
// passing checkRequired, or the display text of the first failure.
std::string transcript(const OptionSet& options, bool unixStyle, const std::vector<std::string>& args)
{
    OptionProcessor processor(options);
    processor.setUnixStyle(unixStyle);
    std::string result;
    try
    {
        for (const std::string& arg : args)
        {
            // process must overwrite both strings. An empty name with a true result means that the
            // argument was consumed but nothing is complete yet.
            std::string name = "stale", value = "stale";
            if (!processor.process(arg, name, value))
                result += ". ";
            else if (name.empty())
                result += "+ ";
            else
                result += name + "=" + value + " ";
        }
        // Needed after the last argument, as this is where an option still waiting for its
        // argument is reported: "/config-file" alone gives "+" first and the failure here.
        processor.checkRequired();
        result += "ok";
    }
    catch (const OptionException& exc)
    {
        // Added to what was recorded before, so the expected text also shows which arguments were
        // accepted ahead of the failure.
        result += exc.displayText();
    }
    return result;
}

OptionSet standardOptions()
{
    OptionSet options;
    options.addOption(Option("help", "h", "Display help information on command line arguments."));
    options.addOption(Option("config-file", "c").repeatable(true).argument("file"));
    options.addOption(Option("level", "l").argument("value", false));
    // Two groups behave differently: neither member of "noise" may repeat, while "include" in
    // "which" may repeat itself but still excludes "none".
    options.addOption(Option("quiet", "q").group("noise"));
    options.addOption(Option("verbose", "v").group("noise"));
    options.addOption(Option("include", "i").group("which").repeatable(true).argument("dir"));
    options.addOption(Option("none", "n").group("which"));
    return options;
}

struct Case
{
    bool unixStyle;
    std::vector<std::string> args;
    const char* expected;
};

} // namespace

TEST(OptionProcessor, WindowsAndUnixSyntax)
{
    const OptionSet options = standardOptions();
    const bool WIN = false, UNIX = true;
    // A required argument that is missing is taken from the next argument, even one that looks
    // like an option: "/config-file", "/help" gives "config-file=/help". An optional argument must
    // be attached, so "/level" completes at once with an empty value. After "--", which is itself
    // consumed, everything is a plain argument. In Unix style "/help" is plain too.
    const Case cases[] = {
        {WIN, {"/help"}, "help= ok"},
        {WIN, {"/HELP"}, "help= ok"},
        {WIN, {"/he"}, "help= ok"},
        {WIN, {"/help:x"}, "Unexpected option argument: help:x"},
        {WIN,
         {"/config-file:a.xml", "/config-file=a.xml", "/conf=a.xml"},
         "config-file=a.xml config-file=a.xml config-file=a.xml ok"},
        {WIN, {"/config-file", "b.xml"}, "+ config-file=b.xml ok"},
        {WIN, {"/config-file", "/help"}, "+ config-file=/help ok"},
        {WIN, {"/config-file"}, "+ Missing option argument: config-file requires file"},
        {WIN, {"/"}, "Empty option specified"},
        {WIN, {"/x"}, "Unknown option specified: x"},
        {WIN, {"/x:1"}, "Unknown option specified: x:1"},
        // The long Unix forms are options in the Windows style too; short
        // ones stay plain arguments there.
        {WIN, {"-c", "x.xml", "--help"}, ". . help= ok"},
        {WIN, {"--config-file=a.xml", "-", "x"}, "config-file=a.xml . . ok"},
        {WIN, {"--conf", "b.xml"}, "+ config-file=b.xml ok"},
        {WIN, {"--name"}, "Unknown option specified: name"},
        {WIN, {"--", "--help", "/help"}, "+ . . ok"},
        {WIN, {"/level", "/level=3", "x"}, "level= Option must not be given more than once: level"},
        {UNIX,
         {"-cfile.xml", "-c", "file.xml", "--config-file=file.xml"},
         "config-file=file.xml + config-file=file.xml config-file=file.xml ok"},
        {UNIX, {"-C"}, "Unknown option specified: C"},
        {UNIX, {"-h", "--", "-h", "--help", "/help"}, "help= + . . . ok"},
        {UNIX, {"-", "x", "/help"}, ". . . ok"},
        {UNIX, {"-l", "-l5"}, "level= Option must not be given more than once: level"},
        {UNIX, {"-c"}, "+ Missing option argument: config-file requires file"},
        {UNIX, {"--"}, "+ ok"},
        {UNIX, {"--conf", "-h"}, "+ config-file=-h ok"},
        // A short name followed by text is that option with the text as its
        // argument, even where the text also begins the full name.
        {UNIX, {"-le"}, "level=e ok"},
        {UNIX, {"-lev"}, "level=ev ok"},
        {UNIX, {"-co"}, "config-file=o ok"},
        {UNIX, {"-hx"}, "Unexpected option argument: hx"},
    };
    for (const Case& c : cases)
    {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(std::string(c.unixStyle ? "unix: " : "windows: ") + line);
        EXPECT_EQ(transcript(options, c.unixStyle, c.args), c.expected);
    }
}

TEST(OptionProcessor, GroupsRepetitionAndRequiredOptions)
{
    const OptionSet options = standardOptions();
    // The group is checked before repetition, so a second "/quiet" is reported as incompatible,
    // whereas "/help", which has no group, is reported as a duplicate.
    const Case cases[] = {
        {false, {"/quiet", "/verbose"}, "quiet= Incompatible options: verbose"},
        {false, {"/quiet", "/quiet"}, "quiet= Incompatible options: quiet"},
        {false, {"/include:a", "/include:b"}, "include=a include=b ok"},
        {false, {"/include:a", "/none"}, "include=a Incompatible options: none"},
        {false, {"/none", "/include:a"}, "none= Incompatible options: include"},
        {false, {"/help", "/help"}, "help= Option must not be given more than once: help"},
        {false, {"/config-file:a", "/config-file:b"}, "config-file=a config-file=b ok"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_EQ(transcript(options, c.unixStyle, c.args), c.expected);
    }

    // A copy, so that the required option does not make the lists above fail.
    OptionSet withRequired = options;
    withRequired.addOption(Option("output", "o", "", true, "file", true));
    // The abbreviated "/out:a" counts as giving "output", so the final check passes.
    EXPECT_EQ(transcript(withRequired, false, {"/help", "x", "/out:a"}), "help= . output=a ok");
    // The missing option is reported only after every argument was seen.
    EXPECT_EQ(transcript(withRequired, false, {"/help", "x"}),
              "help= . Required option not specified: output");
}

TEST(OptionProcessor, KeepsItsStateAfterAFailure)
{
    const OptionSet options = standardOptions();
    OptionProcessor processor(options);
    processor.setUnixStyle(false);
    EXPECT_FALSE(processor.isUnixStyle());
    std::string name, value;
    EXPECT_TRUE(processor.process("/quiet", name, value));
    // A failed call must not erase what was seen before: "/quiet" still blocks its group in the
    // next two calls, and the processor goes on to accept "/help".
    EXPECT_THROW(processor.process("/unknown", name, value), UnknownOptionException);
    EXPECT_THROW(processor.process("/verbose", name, value), IncompatibleOptionsException);
    EXPECT_THROW(processor.process("/quiet", name, value), IncompatibleOptionsException);
    EXPECT_TRUE(processor.process("/help", name, value));
    EXPECT_EQ(name, "help");
    // A new processor starts in Unix style, so the Windows cases have to switch it off.
    EXPECT_TRUE(OptionProcessor(options).isUnixStyle());
}
