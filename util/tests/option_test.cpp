/*
 * Exercises options from the bottom up: the exception family, how one Option matches and splits an
 * argument text, who owns the objects attached to it, and how an OptionSet looks options up.
 * Expected failures are compared as display text, which failureOf gets by running a callable and
 * catching the option exception. Most tests are tables whose rows pair an input text with its
 * outcome. The texts carry no leading "/" or "-", as matching starts at the name.
 */
#include "kivo/util/mapconfiguration.h"
#include "kivo/util/option.h"
#include "kivo/util/optionexception.h"
#include "kivo/util/optionset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kivo::Util;

namespace
{

// Runs f and returns the display text of the option exception it throws,
// or "no exception".
template <class F> std::string failureOf(F f)
{
    // Exceptions outside the OptionException family are not caught here and reach the caller, so a
    // failed assertion in the library cannot pass for an option error.
    try
    {
        f();
    }
    catch (const OptionException& exc)
    {
        return exc.displayText();
    }
    return "no exception";
}

// Target for an OptionCallback. It notes each call as "name=value", so a test can tell that a
// copied callback still reaches the same object.
struct Recorder
{
    std::vector<std::string> calls;
    void handle(const std::string& name, const std::string& value) { calls.push_back(name + "=" + value); }
};

// Accepts every value; the tests use it for its reference count, which shows how many options
// share it.
class CountingValidator : public OptionValidator
{
public:
    void validate(const Option&, const std::string&) override {}
};

} // namespace

TEST(OptionException, NamesAndPlaceInTheFamily)
{
    const struct
    {
        std::unique_ptr<Kivo::Exception> pExc;
        const char* name;
    } rows[] = {
        {std::make_unique<OptionException>(), "Option exception"},
        {std::make_unique<UnknownOptionException>(), "Unknown option specified"},
        {std::make_unique<AmbiguousOptionException>(), "Ambiguous option specified"},
        {std::make_unique<MissingOptionException>(), "Required option not specified"},
        {std::make_unique<MissingArgumentException>(), "Missing option argument"},
        {std::make_unique<InvalidArgumentException>(), "Invalid option argument"},
        {std::make_unique<UnexpectedArgumentException>(), "Unexpected option argument"},
        {std::make_unique<IncompatibleOptionsException>(), "Incompatible options"},
        {std::make_unique<DuplicateOptionException>(), "Option must not be given more than once"},
        {std::make_unique<EmptyOptionException>(), "Empty option specified"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.pExc->name(), row.name);
        EXPECT_NE(dynamic_cast<const OptionException*>(row.pExc.get()), nullptr);
        // Cloning through the base pointer must give the derived class again, not a plain
        // Exception.
        std::unique_ptr<Kivo::Exception> pClone(row.pExc->clone());
        EXPECT_STREQ(pClone->className(), row.pExc->className());
    }
    const OptionException family;
    EXPECT_NE(dynamic_cast<const Kivo::DataException*>(&family), nullptr);
    const InvalidArgumentException invalid;
    // The option exception has the same short name as the general Kivo one but does not derive
    // from it, so a handler for the general class does not catch it.
    EXPECT_EQ(
        dynamic_cast<const Kivo::InvalidArgumentException*>(static_cast<const Kivo::Exception*>(&invalid)),
        nullptr);
    EXPECT_EQ(UnknownOptionException("x").displayText(), "Unknown option specified: x");
}

TEST(Option, MatchesNamesByTheirRules)
{
    const Option option("config-file", "c");
    const struct
    {
        // The name part ends at the first ':' or '='. A short match needs the text to begin with
        // "c" in that case, whatever follows, so "config-files" matches. Partial and full matches
        // ignore case: the name part must be a beginning of "config-file", or all of it. In "=x"
        // the name part is empty and counts as a beginning, while an entirely empty text matches
        // nothing.
        const char* text;
        bool isShort, partial, full;
    } rows[] = {
        {"config-file", true, true, true}, {"CONFIG-FILE=x", false, true, true},
        {"conf:a.xml", true, true, false}, {"c", true, true, false},
        {"C", false, true, false},         {"config-files", true, false, false},
        {"x", false, false, false},        {"=x", false, true, false},
        {"", false, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(option.matchesShort(row.text), row.isShort);
        EXPECT_EQ(option.matchesPartial(row.text), row.partial);
        EXPECT_EQ(option.matchesFull(row.text), row.full);
    }
    // An option without a short name never matches as short; otherwise the empty name would be a
    // beginning of any text.
    EXPECT_FALSE(Option("help", "").matchesShort("help"));
}

TEST(Option, ProcessExtractsTheArgumentOrRejectsTheText)
{
    const Option help("help", "h");
    // After the description come whether the option is required, the argument's name, and whether
    // the argument is required. This option may be left out, but not its argument once it is
    // given.
    const Option required("config-file", "c", "", false, "file", true);
    const Option optional("level", "l", "", false, "value", false);
    const struct
    {
        const Option& option;
        // The full name is tried before the short one. "conf=a=b:c" splits at the first separator,
        // giving "a=b:c". "cfile.xml" is no beginning of "config-file", so it reads as "c" with
        // the argument "file.xml".
        const char* text;
        const char* arg;   // expected argument when accepted
        const char* error; // expected display text when rejected
    } rows[] = {
        {help, "help", "", nullptr},
        {help, "HE", "", nullptr},
        {help, "h", "", nullptr},
        {help, "help:x", nullptr, "Unexpected option argument: help:x"},
        {help, "hx", nullptr, "Unexpected option argument: hx"},
        {help, "x", nullptr, "Unknown option specified: x"},
        {required, "config-file:a.xml", "a.xml", nullptr},
        {required, "conf=a=b:c", "a=b:c", nullptr},
        {required, "config-file=", "", nullptr},
        {required, "config-file", nullptr, "Missing option argument: config-file requires file"},
        {required, "cfile.xml", "file.xml", nullptr},
        // A short name that is a prefix of the full name reads as the full name.
        {required, "c", nullptr, "Missing option argument: config-file requires file"},
        {required, "co", nullptr, "Missing option argument: config-file requires file"},
        {optional, "level", "", nullptr},
        {optional, "lev:3", "3", nullptr},
        {optional, "l7", "7", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.option.fullName()) + " " + row.text);
        // A leftover value that process must overwrite, even with an empty string when there is no
        // argument.
        std::string arg = "stale";
        const std::string error = failureOf([&] { row.option.process(row.text, arg); });
        if (row.error)
        {
            EXPECT_EQ(error, row.error);
        }
        else
        {
            EXPECT_EQ(error, "no exception");
            EXPECT_EQ(arg, row.arg);
        }
    }
}

TEST(Option, ProcessReadsAShortNameThatIsNoPrefixOfTheFullName)
{
    const Option option("config-file", "x", "", false, "file", true);
    std::string arg;
    // "x" does not begin "config-file", so it is read as the short name, and the message names "x"
    // instead of the full name.
    EXPECT_EQ(failureOf([&] { option.process("x", arg); }), "Missing option argument: x requires file");
    option.process("xa.xml", arg);
    EXPECT_EQ(arg, "a.xml");
}

TEST(Option, SettersChainAndCopiesOwnTheirCallbackAndShareTheValidator)
{
    Recorder recorder;
    CountingValidator* pValidator = new CountingValidator;
    Kivo::AutoPtr<MapConfiguration> pConfig = new MapConfiguration;
    Option option("config-file", "c", "Load configuration.");
    // Each setter returns the option itself, which allows the chain; the same names without
    // arguments read the values back. argument("file") makes the argument required unless told
    // otherwise.
    option.required(true)
        .repeatable(true)
        .argument("file")
        .group("input")
        .binding("app.config", pConfig.get())
        .callback(OptionCallback<Recorder>(&recorder, &Recorder::handle))
        .validator(pValidator);
    EXPECT_TRUE(option.required());
    EXPECT_TRUE(option.repeatable());
    EXPECT_TRUE(option.takesArgument());
    EXPECT_TRUE(option.argumentRequired());
    EXPECT_EQ(option.argumentName(), "file");
    EXPECT_EQ(option.group(), "input");
    EXPECT_EQ(option.binding(), "app.config");
    EXPECT_EQ(option.description(), "Load configuration.");
    // The option took over the reference that came with new, so the test must not release the
    // validator. Each further copy adds one to the count.
    EXPECT_EQ(pValidator->referenceCount(), 1);

    std::unique_ptr<Option> pCopy(new Option(option));
    EXPECT_EQ(pValidator->referenceCount(), 2);
    ASSERT_NE(pCopy->callback(), nullptr);
    // The copy has a callback object of its own, so destroying either option leaves the other's
    // callback usable.
    EXPECT_NE(pCopy->callback(), option.callback());
    Option assigned;
    assigned = *pCopy;
    // Self-assignment must neither drop nor add a reference: the option, its copy and this one
    // make 3.
    assigned = assigned;
    EXPECT_EQ(pValidator->referenceCount(), 3);
    pCopy.reset();
    EXPECT_EQ(pValidator->referenceCount(), 2);
    EXPECT_EQ(assigned.config(), pConfig.get());
    // The test's own pointer, the option and the assigned copy hold one reference each. Unlike the
    // validator, the configuration is still owned by the test as well.
    EXPECT_EQ(pConfig->referenceCount(), 3);
    // Binding without a configuration lets go of the previous one, which takes the count from 3 to
    // 2.
    assigned.binding("other");
    EXPECT_EQ(assigned.config(), nullptr);
    EXPECT_EQ(pConfig->referenceCount(), 2);
    assigned.callback()->invoke("config-file", "a.xml");
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"config-file=a.xml"});

    assigned.noArgument();
    EXPECT_FALSE(assigned.takesArgument());
    EXPECT_FALSE(assigned.argumentRequired());
    EXPECT_THROW(OptionCallback<Recorder>(nullptr, &Recorder::handle), Kivo::NullPointerException);
}

TEST(OptionSet, RejectsDuplicateAndUnnamedOptions)
{
    OptionSet options;
    options.addOption(Option("help", "h"));
    // Full names alone decide this: the different short name "x" does not help.
    EXPECT_EQ(failureOf([&] { options.addOption(Option("help", "x")); }),
              "Option must not be given more than once: help");
    options.addOption(Option("Help", "")); // names are unique with case
    EXPECT_THROW(options.addOption(Option("", "e")), Kivo::AssertionViolationException);
    // The two refused options left nothing behind in the set.
    EXPECT_EQ(std::distance(options.begin(), options.end()), 2);

    OptionSet copy(options);
    copy = copy;
    EXPECT_EQ(copy.begin()->fullName(), "help");
}

TEST(OptionSet, FindsOptionsByFullNamePrefixOrShortName)
{
    // The first letter becomes the short name, so "verbose", "version" and "ver" share "v" and a
    // short lookup among them is ambiguous.
    auto make = [](const std::vector<std::string>& names)
    {
        OptionSet options;
        for (const std::string& name : names)
            options.addOption(Option(name, name.substr(0, 1)));
        return options;
    };
    // The same names in two orders, because the order affects getOption: "ver" is ambiguous when
    // longer names come before it and found when it comes first.
    const OptionSet verboseFirst = make({"verbose", "version", "ver"});
    const OptionSet verFirst = make({"ver", "verbose", "version"});
    const OptionSet one = make({"verbose", "help"});
    const struct
    {
        const OptionSet& options;
        const char* text;
        // When true, short names are tried, with case, and full names are not: "H" fails although
        // it begins "help" when case is ignored.
        bool matchShort;
        const char* found; // full name, or the display text of the failure
    } rows[] = {
        {verboseFirst, "ver", false, "Ambiguous option specified: ver"},
        {verboseFirst, "verbose", false, "verbose"},
        {verboseFirst, "VERSION:1", false, "version"},
        {verFirst, "ver", false, "ver"},
        {verFirst, "verb", false, "verbose"},
        {verFirst, "v", true, "Ambiguous option specified: v"},
        {one, "vx", true, "verbose"},
        {one, "x", false, "Unknown option specified: x"},
        {one, "H", true, "Unknown option specified: H"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        std::string found;
        const std::string error =
            failureOf([&] { found = row.options.getOption(row.text, row.matchShort).fullName(); });
        EXPECT_EQ(error == "no exception" ? found : error, row.found);
    }
    // hasOption wants a whole full name, ignoring case, so it finds "ver" where getOption calls it
    // ambiguous and misses "verb" where a prefix lookup would succeed. A short name counts when a
    // single option has it.
    EXPECT_TRUE(verboseFirst.hasOption("ver"));
    EXPECT_FALSE(make({"verbose", "version"}).hasOption("ver"));
    EXPECT_TRUE(verboseFirst.hasOption("VERBOSE"));
    EXPECT_FALSE(verboseFirst.hasOption("v", true));
    EXPECT_TRUE(one.hasOption("h", true));
    EXPECT_FALSE(one.hasOption("verb"));
}
