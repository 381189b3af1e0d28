/*
 * Checks what AbstractConfiguration adds on top of plain storage, mainly with a MapConfiguration:
 * reference expansion and its limits, typed access, events, key listing and use from several
 * threads. The fixture makes a new configuration for each test, so keys and delegates do not carry
 * over. Recorder listens to the four events and logs them in order of arrival; it can also change
 * a value or refuse the operation. MinimalConfiguration has no removal of its own, which brings
 * out the answer of the base class.
 */
#include "kivo/delegate.h"
#include "kivo/exception.h"
#include "kivo/util/mapconfiguration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using Kivo::Util::AbstractConfiguration;
using Kivo::Util::MapConfiguration;

namespace
{

class ConfigurationTest : public ::testing::Test
{
protected:
    ConfigurationTest() : pConfig(new MapConfiguration) {}

    AutoPtr<MapConfiguration> pConfig;
};

// Records the events it sees; optionally rewrites or vetoes a change.
class Recorder
{
public:
    // The entry is written before the veto, so a refused change still shows in the log. kv is not
    // const here: a value put into it is the one the configuration goes on to store.
    void changing(const void*, AbstractConfiguration::KeyValue& kv)
    {
        log.push_back("changing " + kv.key + "=" + kv.value);
        if (veto)
            throw IllegalStateException("veto");
        if (!replacement.empty())
            kv.value = replacement;
    }
    void changed(const void*, const AbstractConfiguration::KeyValue& kv)
    {
        log.push_back("changed " + kv.key + "=" + kv.value);
    }
    void removing(const void*, const std::string& key)
    {
        log.push_back("removing " + key);
        if (veto)
            throw IllegalStateException("veto");
    }
    void removed(const void*, const std::string& key) { log.push_back("removed " + key); }

    // The delegates keep this object's address, so the recorder has to exist for as long as events
    // can reach it.
    void attach(AbstractConfiguration& config)
    {
        config.propertyChanging +=
            Delegate<Recorder, AbstractConfiguration::KeyValue>(this, &Recorder::changing);
        config.propertyChanged +=
            Delegate<Recorder, const AbstractConfiguration::KeyValue>(this, &Recorder::changed);
        config.propertyRemoving += Delegate<Recorder, const std::string>(this, &Recorder::removing);
        config.propertyRemoved += Delegate<Recorder, const std::string>(this, &Recorder::removed);
    }

    std::vector<std::string> log;
    bool veto = false;
    std::string replacement;
};

// A configuration that keeps the base's removeRaw.
class MinimalConfiguration : public AbstractConfiguration
{
protected:
    bool getRaw(const std::string&, std::string&) const override { return false; }
    void setRaw(const std::string&, const std::string&) override {}
    void enumerate(const std::string&, std::vector<std::string>&) const override {}
};

} // namespace

TEST_F(ConfigurationTest, ExpandsReferences)
{
    pConfig->setString("b", "y");
    pConfig->setString("a", "${b}/x");
    // Stored before its target exists, which works because references are resolved on reading. The
    // name may contain separators and an index.
    pConfig->setString("dots", "${sec.name[1]}");
    pConfig->setString("sec.name[1]", "v");
    EXPECT_EQ(pConfig->getString("a"), "y/x");
    EXPECT_EQ(pConfig->getRawString("a"), "${b}/x");
    EXPECT_EQ(pConfig->getString("dots"), "v");
    // A default is returned as given, without expansion.
    EXPECT_EQ(pConfig->getString("missing", "${b}"), "${b}");
    EXPECT_EQ(pConfig->getRawString("missing", "d"), "d");

    struct Case
    {
        std::string text;
        std::string expanded;
    };
    // An unclosed reference runs to the end of the text: "x${b" gives "xy", and the unknown
    // "x${nope" comes back with a closing brace added. A double dollar is no escape, so "$${b}"
    // gives "$y". Spaces inside the braces belong to the name.
    const Case cases[] = {
        {"${b}${b}", "yy"}, {"x${nope}y", "x${nope}y"},
        {"x${b", "xy"},     {"x${nope", "x${nope}"},
        {"$$", "$$"},       {"a$", "a$"},
        {"$x", "$x"},       {"${}", "${}"},
        {"$${b}", "$y"},    {"", ""},
        {"${ b}", "${ b}"}, {"\xc3\xa9${b}", "\xc3\xa9y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pConfig->expand(c.text), c.expanded);
        pConfig->setString("probe", c.text);
        EXPECT_EQ(pConfig->getString("probe"), c.expanded);
    }
}

TEST_F(ConfigurationTest, ReferenceDepthIsBounded)
{
    // k1 -> k2 -> ... -> kN, where kN holds plain text.
    for (int n : {1, 9, 10, 11, 12})
    {
        SCOPED_TRACE(n);
        pConfig->clear();
        // n counts the levels including the plain one. For n = 10, nine references lead from k1 to
        // k10 and expand; for n = 11 there is one more and the getter throws.
        for (int i = 1; i < n; ++i)
            pConfig->setString("k" + std::to_string(i), "${k" + std::to_string(i + 1) + "}");
        pConfig->setString("k" + std::to_string(n), "end");
        if (n <= 10)
            EXPECT_EQ(pConfig->getString("k1"), "end");
        else
            EXPECT_THROW(pConfig->getString("k1"), CircularReferenceException);
    }

    // The chain k1 to k12 from the last round stays stored and serves the final check of this
    // test.
    pConfig->setString("self", "<${self}>");
    try
    {
        pConfig->getString("self");
        FAIL() << "self reference accepted";
    }
    catch (const CircularReferenceException& exc)
    {
        EXPECT_EQ(exc.message(), "Too many property references encountered");
    }
    // A loop over two keys runs into the same limit, also through a typed getter that has a
    // default.
    pConfig->setString("x", "${y}");
    pConfig->setString("y", "${x}");
    EXPECT_THROW(pConfig->getInt("x", 0), CircularReferenceException);
    EXPECT_THROW(pConfig->expand("${x}"), CircularReferenceException);
    // The failures leave the depth where it was: k3 .. k12 is ten deep.
    EXPECT_EQ(pConfig->getString("k3"), "end");
}

TEST_F(ConfigurationTest, ReferenceFanOutIsBounded)
{
    // Nine levels of ten references each stay within the depth limit but
    // would expand to 10^9 characters.
    const std::string ten = "${l0}${l0}${l0}${l0}${l0}${l0}${l0}${l0}${l0}${l0}";
    // l8 is the plain x, l7 expands to 10 characters and l6 to 100, so l0 would reach 10^8. The
    // nine levels l0 to l8 stay within the depth limit, so something other than depth has to stop
    // the expansion.
    for (int level = 0; level < 9; ++level)
    {
        std::string value = ten;
        // Turns each l0 of the copy into a reference to the next level. level + 1 is at most 9 and
        // so stays one digit, and adding 2 steps over the pair just changed.
        for (std::string::size_type pos = 0; (pos = value.find("l0", pos)) != std::string::npos; pos += 2)
            value[pos + 1] = static_cast<char>('0' + level + 1);
        pConfig->setString("l" + std::to_string(level), level == 8 ? "x" : value);
    }
    EXPECT_EQ(pConfig->getString("l7"), std::string(10, 'x'));
    EXPECT_EQ(pConfig->getString("l6").size(), 100u);
    EXPECT_THROW(pConfig->getString("l0"), CircularReferenceException);
}

TEST_F(ConfigurationTest, TypedGetters)
{
    struct IntCase
    {
        std::string text;
        bool valid;
        int value;
    };
    // 0xFFFFFFFF fills 32 bits and reads as -1. A leading blank passes, a trailing one does not,
    // and the hexadecimal prefix needs a small x.
    const IntCase ints[] = {
        {"0x1F", true, 31}, {"0xFFFFFFFF", true, -1}, {" 42", true, 42}, {"-7", true, -7},
        {"42 ", false, 0},  {"0X1F", false, 0},       {"4.2", false, 0}, {"", false, 0},
    };
    for (const IntCase& c : ints)
    {
        // The default of 99 is for a missing key; a stored text that does not parse throws in
        // spite of it.
        SCOPED_TRACE(c.text);
        pConfig->setString("i", c.text);
        if (c.valid)
            EXPECT_EQ(pConfig->getInt("i", 99), c.value);
        else
            EXPECT_THROW(pConfig->getInt("i", 99), SyntaxException);
    }
    // The message quotes the digits without their prefix.
    pConfig->setString("i", "0xZZ");
    try
    {
        pConfig->getInt("i");
        FAIL();
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), "Not a valid hexadecimal integer: ZZ");
    }

    struct BoolCase
    {
        std::string text;
        int value; // -1: not a boolean
    };
    // Words match in any letter case, and 2 and -1 count as true just like 1. Blanks are not
    // trimmed, and an unknown word is an error, not false.
    const BoolCase bools[] = {
        {"YES", 1}, {"On", 1}, {"TRUE", 1},  {"1", 1},        {"2", 1}, {"-1", 1},    {"no", 0},
        {"OFF", 0}, {"0", 0},  {"false", 0}, {"enabled", -1}, {"", -1}, {" yes", -1}, {"maybe", -1},
    };
    for (const BoolCase& c : bools)
    {
        SCOPED_TRACE(c.text);
        pConfig->setString("b", c.text);
        if (c.value >= 0)
        {
            // The default is the opposite of the expected result, so a getter that fell back to it
            // would fail the check.
            EXPECT_EQ(pConfig->getBool("b", c.value == 0), c.value == 1);
            continue;
        }
        try
        {
            pConfig->getBool("b", true);
            ADD_FAILURE() << "accepted";
        }
        catch (const SyntaxException& exc)
        {
            EXPECT_EQ(exc.message(),
                      c.text.empty() ? "Cannot convert to boolean" : "Cannot convert to boolean: " + c.text);
        }
    }

    // References are expanded before the text is parsed: ref yields 2.5, which is a valid double
    // but no int.
    pConfig->setString("ref", "${n}");
    pConfig->setString("n", "2.5");
    EXPECT_DOUBLE_EQ(pConfig->getDouble("ref"), 2.5);
    EXPECT_THROW(pConfig->getInt("ref"), SyntaxException);
    pConfig->setString("n", "x");
    EXPECT_THROW(pConfig->getDouble("ref", 1.0), SyntaxException);

    EXPECT_EQ(pConfig->getInt("none", 5), 5);
    EXPECT_DOUBLE_EQ(pConfig->getDouble("none", 1.5), 1.5);
    EXPECT_TRUE(pConfig->getBool("none", true));
    EXPECT_FALSE(pConfig->hasProperty("none"));
    EXPECT_TRUE(pConfig->has("n"));
    EXPECT_TRUE(pConfig->hasKey("n"));
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // from which the braced list could not deduce one element type.
    for (auto get : {+[](const AbstractConfiguration& c) { c.getString("none"); },
                     +[](const AbstractConfiguration& c) { c.getRawString("none"); },
                     +[](const AbstractConfiguration& c) { c.getInt("none"); },
                     +[](const AbstractConfiguration& c) { c.getDouble("none"); },
                     +[](const AbstractConfiguration& c) { c.getBool("none"); }})
    {
        try
        {
            get(*pConfig);
            ADD_FAILURE() << "missing key found";
        }
        catch (const NotFoundException& exc)
        {
            EXPECT_EQ(exc.displayText(), "Not found: none");
        }
    }
}

TEST_F(ConfigurationTest, TypedSettersStoreText)
{
    pConfig->setBool("b", true);
    pConfig->setInt("i", -5);
    pConfig->setDouble("d", 0.1);
    // Sixteen digits are enough for this value to read back as the same double.
    pConfig->setDouble("third", 1.0 / 3);
    EXPECT_EQ(pConfig->getRawString("b"), "true");
    EXPECT_EQ(pConfig->getRawString("i"), "-5");
    EXPECT_EQ(pConfig->getRawString("d"), "0.1");
    EXPECT_EQ(pConfig->getRawString("third"), "0.3333333333333333");
    pConfig->setBool("b", false);
    EXPECT_EQ(pConfig->getRawString("b"), "false");
}

TEST_F(ConfigurationTest, EventsReportAndMayChangeValues)
{
    Recorder recorder;
    recorder.attach(*pConfig);
    // The handler swaps v for X before the value is stored, so the later event and the getter both
    // see X.
    recorder.replacement = "X";
    pConfig->setString("k", "v");
    EXPECT_EQ(pConfig->getString("k"), "X");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"changing k=v", "changed k=X"}));

    recorder.replacement.clear();
    // The exception from the first event stops the operation: storage keeps X, and no changed or
    // removed entry follows. setInt reports its number as text.
    recorder.veto = true;
    recorder.log.clear();
    EXPECT_THROW(pConfig->setInt("k", 1), IllegalStateException);
    EXPECT_THROW(pConfig->remove("k"), IllegalStateException);
    EXPECT_EQ(pConfig->getString("k"), "X");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"changing k=1", "removing k"}));

    recorder.veto = false;
    recorder.log.clear();
    pConfig->remove("k");
    // Removing an unknown key still raises both events.
    pConfig->remove("never");
    EXPECT_FALSE(pConfig->hasProperty("k"));
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"removing k", "removed k", "removing never", "removed never"}));

    recorder.log.clear();
    // Switching events off silences the delegates, while setting and removing go on working.
    pConfig->enableEvents(false);
    EXPECT_FALSE(pConfig->eventsEnabled());
    pConfig->setString("q", "1");
    pConfig->remove("q");
    pConfig->setString("r", "2");
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(pConfig->getString("r"), "2");
    EXPECT_FALSE(pConfig->hasProperty("q"));
}

TEST_F(ConfigurationTest, DelegatesMayUseTheConfiguration)
{
    struct Mirror
    {
        void changed(const void* pSender, const AbstractConfiguration::KeyValue& kv)
        {
            auto* pConfig = static_cast<AbstractConfiguration*>(const_cast<void*>(pSender));
            // Writing mirror raises propertyChanged again; without this test the handler would
            // call itself without end.
            if (kv.key != "mirror")
                pConfig->setString("mirror", pConfig->getString(kv.key));
        }
    } mirror;
    pConfig->propertyChanged +=
        Delegate<Mirror, const AbstractConfiguration::KeyValue>(&mirror, &Mirror::changed);
    // The handler reads and writes while this call is still in progress, so a non-recursive lock
    // held during the event would hang here.
    pConfig->setString("a", "1");
    EXPECT_EQ(pConfig->getString("mirror"), "1");
}

TEST(AbstractConfiguration, RemoveWithoutStorageSupport)
{
    AutoPtr<AbstractConfiguration> pConfig(new MinimalConfiguration);
    Recorder recorder;
    recorder.attach(*pConfig);
    try
    {
        // propertyRemoving fires before the base's removeRaw throws, so the log gets its entry but
        // none for the removal itself.
        pConfig->remove("k");
        FAIL();
    }
    catch (const NotImplementedException& exc)
    {
        EXPECT_EQ(exc.message(), "removeRaw()");
    }
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"removing k"}));
}

TEST_F(ConfigurationTest, KeysReplaceTheVector)
{
    pConfig->setString("a.x", "1");
    pConfig->setString("b", "2");
    // keys replaces the old content, so stale must be gone afterwards. The key a.x shows up as a
    // at the top and as x below a.
    std::vector<std::string> range{"stale"};
    pConfig->keys(range);
    EXPECT_EQ(range, (std::vector<std::string>{"a", "b"}));
    pConfig->keys("a", range);
    EXPECT_EQ(range, (std::vector<std::string>{"x"}));
}

TEST_F(ConfigurationTest, ConcurrentUseOfOneObject)
{
    // Expansion keeps its depth in the object; the mutex must keep readers
    // of one configuration from counting each other's references.
    pConfig->setString("base", "b");
    // chain1 .. chain9 and base: ten levels, the most that expands.
    for (int i = 1; i <= 8; ++i)
        pConfig->setString("chain" + std::to_string(i), "${chain" + std::to_string(i + 1) + "}");
    pConfig->setString("chain9", "${base}");
    std::vector<std::thread> threads;
    std::atomic<int> failures(0);
    for (int t = 0; t < 4; ++t)
    {
        // Each thread writes a key of its own, so it must read back the number it just stored. The
        // chain uses up the full depth: one level counted from another thread would make getString
        // throw, and an exception that leaves a thread function ends the process.
        threads.emplace_back(
            [this, t, &failures]
            {
                for (int i = 0; i < 200; ++i)
                {
                    pConfig->setInt("t" + std::to_string(t), i);
                    if (pConfig->getString("chain1") != "b" || pConfig->getInt("t" + std::to_string(t)) != i)
                        ++failures;
                    std::vector<std::string> names;
                    pConfig->keys(names);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
