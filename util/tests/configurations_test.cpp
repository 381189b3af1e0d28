/*
 * Checks configurations that hold values in memory, stack several sources, answer questions about
 * the system, or show a part of another configuration. The tests build small maps, combine them,
 * and compare values and key lists, including the order of the names. Where a write or removal
 * passes from one object to another, event counters on both sides show which of them fires.
 * Reference counts show who keeps whom alive.
 */
#include "kivo/delegate.h"
#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/path.h"
#include "kivo/process.h"
#include "kivo/util/configurationview.h"
#include "kivo/util/layeredconfiguration.h"
#include "kivo/util/mapconfiguration.h"
#include "kivo/util/systemconfiguration.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

using Names = std::vector<std::string>;

// Returns the names in the order keys() delivers them, so comparisons pin down the order as well
// as the content.
Names keysOf(const AbstractConfiguration& config, const std::string& key)
{
    Names names;
    config.keys(key, names);
    return names;
}

AutoPtr<MapConfiguration> mapOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    AutoPtr<MapConfiguration> pConfig(new MapConfiguration);
    for (const auto& entry : entries)
        pConfig->setString(entry.first, entry.second);
    return pConfig;
}

// Counts the events a configuration fires.
struct EventCounter
{
    void changed(const void*, const AbstractConfiguration::KeyValue&) { ++changes; }
    void removed(const void*, const std::string&) { ++removals; }
    void attach(AbstractConfiguration& config)
    {
        // The delegates keep a pointer to this counter, so it has to live for as long as the
        // configuration may fire.
        config.propertyChanged +=
            Delegate<EventCounter, const AbstractConfiguration::KeyValue>(this, &EventCounter::changed);
        config.propertyRemoved += Delegate<EventCounter, const std::string>(this, &EventCounter::removed);
    }
    int changes = 0;
    int removals = 0;
};

} // namespace

TEST(MapConfiguration, ListsAndRemovesSubtrees)
{
    // "a" has both a value and children, "a.c" has only a child, and "ab" merely begins with the
    // same letter. Each of them must be told apart by the dot, not by the leading characters.
    AutoPtr<MapConfiguration> pConfig =
        mapOf({{"a", "1"}, {"a.b", "2"}, {"a.c.d", "3"}, {"ab", "4"}, {"a.b!", "5"}});
    EXPECT_EQ(keysOf(*pConfig, ""), (Names{"a", "ab"}));
    // "c" is listed although only "a.c.d" was set: a name counts as soon as something lies below
    // it.
    EXPECT_EQ(keysOf(*pConfig, "a"), (Names{"b", "b!", "c"}));
    EXPECT_EQ(keysOf(*pConfig, "a.c"), (Names{"d"}));
    EXPECT_EQ(keysOf(*pConfig, "zz"), Names{});
    // Takes a, a.b, a.b! and a.c.d, and leaves ab, which is no child of a.
    pConfig->remove("a");
    EXPECT_EQ(keysOf(*pConfig, ""), (Names{"ab"}));
    // The empty key stands for the root, so everything goes.
    pConfig->remove("");
    EXPECT_EQ(pConfig->begin(), pConfig->end());

    AutoPtr<MapConfiguration> pDot = mapOf({{"a.", "x"}});
    // What follows the dot is empty, and it is listed as an empty name.
    EXPECT_EQ(keysOf(*pDot, "a"), (Names{""}));

    // Keys are case-sensitive.
    EXPECT_FALSE(pDot->hasProperty("A."));
}

TEST(MapConfiguration, CopyToFiresTheTargetsEvents)
{
    AutoPtr<MapConfiguration> pSource = mapOf({{"b", "2"}, {"a", "1"}});
    AutoPtr<MapConfiguration> pTarget(new MapConfiguration);
    EventCounter counter;
    counter.attach(*pTarget);
    pSource->copyTo(*pTarget);
    EXPECT_EQ(pTarget->getString("a"), "1");
    EXPECT_EQ(pTarget->getString("b"), "2");
    // One event for each of the two entries: copying does not bypass the target's notifications.
    EXPECT_EQ(counter.changes, 2);
    pTarget->clear();
    EXPECT_FALSE(pTarget->hasProperty("a"));
    // clear() drops the entries silently, unlike remove().
    EXPECT_EQ(counter.removals, 0);
}

TEST(LayeredConfiguration, OrdersLayersByPriority)
{
    AutoPtr<MapConfiguration> pA = mapOf({{"k", "A"}, {"onlyA", "a"}});
    AutoPtr<MapConfiguration> pB = mapOf({{"k", "B"}});
    AutoPtr<MapConfiguration> pC = mapOf({{"k", "C"}});

    AutoPtr<LayeredConfiguration> pSame(new LayeredConfiguration);
    pSame->add(pA.get(), 0);
    pSame->add(pB.get(), 0);
    // Among layers of equal priority the one added last is asked first. A key it lacks is still
    // found in the layer behind it.
    EXPECT_EQ(pSame->getString("k"), "B");
    EXPECT_EQ(pSame->getString("onlyA"), "a");

    AutoPtr<LayeredConfiguration> pAuto(new LayeredConfiguration);
    pAuto->add(pA.get());
    pAuto->add(pB.get());
    // Without a priority each layer goes behind those already there, the reverse of the
    // equal-priority case above.
    EXPECT_EQ(pAuto->getString("k"), "A");
    pAuto->addFront(pC.get());
    EXPECT_EQ(pAuto->getString("k"), "C");
    pAuto->removeConfiguration(pC.get());
    // Removing a layer that is no longer there has no effect; the order of the rest stays as it
    // was.
    pAuto->removeConfiguration(pC.get());
    EXPECT_EQ(pAuto->getString("k"), "A");
    pAuto->removeConfiguration(pA.get());
    EXPECT_EQ(pAuto->getString("k"), "B");
    EXPECT_FALSE(pAuto->hasProperty("onlyA"));

    // A reference in one layer may name a key of another.
    AutoPtr<LayeredConfiguration> pRefs(new LayeredConfiguration);
    // The temporary pointer from mapOf() is gone after this statement, so the layers have to hold
    // a reference of their own.
    pRefs->add(mapOf({{"r", "${onlyA}!"}}).get());
    pRefs->add(pA.get());
    EXPECT_EQ(pRefs->getString("r"), "a!");
}

TEST(LayeredConfiguration, HoldsItsLayers)
{
    // Starts with a reference count of 1 that no AutoPtr owns; the layered configuration is to
    // take it over.
    MapConfiguration* pHandedOver = new MapConfiguration;
    AutoPtr<MapConfiguration> pShared(new MapConfiguration);
    {
        AutoPtr<LayeredConfiguration> pLayered(new LayeredConfiguration);
        // With false the existing reference is handed over and the count stays 1. The object goes
        // with pLayered, so the raw pointer must not be used after the block.
        pLayered->add(pHandedOver, false);
        // With true a further reference is taken, so the count is 2 here and falls back to 1 when
        // pLayered is destroyed.
        pLayered->add(pShared.get(), 5, true);
        EXPECT_EQ(pHandedOver->referenceCount(), 1);
        EXPECT_EQ(pShared->referenceCount(), 2);
    }
    EXPECT_EQ(pShared->referenceCount(), 1);
    EXPECT_THROW(AutoPtr<LayeredConfiguration>(new LayeredConfiguration)->add(nullptr), NullPointerException);
}

TEST(LayeredConfiguration, WritesGoToTheFirstWriteableLayer)
{
    AutoPtr<MapConfiguration> pRead = mapOf({{"k", "r"}});
    AutoPtr<MapConfiguration> pLow(new MapConfiguration);
    AutoPtr<MapConfiguration> pHigh(new MapConfiguration);
    AutoPtr<LayeredConfiguration> pLayered(new LayeredConfiguration);
    pLayered->add(pRead.get(), 0);
    pLayered->addWriteable(pHigh.get(), 10);
    // Lower numbers are asked first, whatever the order of adding: pLow at -100, pRead at 0, pHigh
    // at 10. Writes therefore go to pLow, and its value hides the one in pRead.
    pLayered->addWriteable(pLow.get(), -100);

    EventCounter layerEvents, ownEvents;
    layerEvents.attach(*pLow);
    ownEvents.attach(*pLayered);
    pLayered->setString("k", "w");
    EXPECT_EQ(pLow->getString("k"), "w");
    EXPECT_FALSE(pHigh->hasProperty("k"));
    EXPECT_EQ(pLayered->getString("k"), "w");
    // A write is announced by the layered configuration alone; the layer that stores the value
    // stays silent.
    EXPECT_EQ(layerEvents.changes, 0);
    EXPECT_EQ(ownEvents.changes, 1);

    pLayered->remove("k");
    // Removal differs from writing: here the layer fires as well.
    EXPECT_EQ(layerEvents.removals, 1);
    EXPECT_EQ(ownEvents.removals, 1);
    // Only the writeable layer lost its entry, so the value behind it shows again.
    EXPECT_EQ(pLayered->getString("k"), "r");

    AutoPtr<LayeredConfiguration> pReadOnly(new LayeredConfiguration);
    pReadOnly->add(pRead.get());
    struct Changing
    {
        void changing(const void*, AbstractConfiguration::KeyValue&) { fired = true; }
        bool fired = false;
    } changing;
    pReadOnly->propertyChanging +=
        Delegate<Changing, AbstractConfiguration::KeyValue>(&changing, &Changing::changing);
    try
    {
        pReadOnly->setString("k", "x");
        FAIL();
    }
    catch (const RuntimeException& exc)
    {
        EXPECT_EQ(exc.message(), "No writeable configuration object to store the property: k");
    }
    // The changing event comes before the search for a writeable layer, so it has fired even
    // though the write then failed.
    EXPECT_TRUE(changing.fired);
    // With no writeable layer, setting throws but removing does nothing.
    pReadOnly->remove("k");
    EXPECT_EQ(pReadOnly->getString("k"), "r");
}

TEST(LayeredConfiguration, ListsEachNameOnce)
{
    AutoPtr<LayeredConfiguration> pLayered(new LayeredConfiguration);
    pLayered->add(mapOf({{"b.x", "1"}, {"d", "2"}}).get());
    pLayered->add(mapOf({{"a", "1"}, {"b", "2"}, {"c", "3"}}).get());
    // Names come layer by layer, sorted within each map. "b" is a parent in the first layer and a
    // value in the second, and keeps the place of its first appearance.
    EXPECT_EQ(keysOf(*pLayered, ""), (Names{"b", "d", "a", "c"}));
}

TEST(SystemConfiguration, AnswersSystemKeys)
{
    AutoPtr<SystemConfiguration> pConfig(new SystemConfiguration);
    EXPECT_EQ(pConfig->getString("system.pid"), NumberFormatter::format(static_cast<Int64>(Process::id())));
    EXPECT_EQ(pConfig->getString("system.osName"), Environment::osName());
    EXPECT_EQ(pConfig->getString("system.tempDir"), Path::temp());
    EXPECT_EQ(pConfig->getString("system.currentDir").back(), '/');
    EXPECT_TRUE(std::regex_match(pConfig->getString("system.nodeId"), std::regex("[0-9a-f]{12}")));
    EXPECT_TRUE(std::regex_match(pConfig->getString("system.dateTime"),
                                 std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")));
    // Key names are case-sensitive, and the "system." prefix is required, as the next line shows.
    EXPECT_THROW(pConfig->getString("system.osname"), NotFoundException);
    EXPECT_THROW(pConfig->getString("osName"), NotFoundException);

    Environment::set("KIVO_CONFIG_TEST_VAR", "v${x}");
    // The raw form is needed here: getString() would try to resolve ${x}.
    EXPECT_EQ(pConfig->getRawString("system.env.KIVO_CONFIG_TEST_VAR"), "v${x}");
    EXPECT_THROW(pConfig->getString("system.env.KIVO_CONFIG_TEST_UNSET"), NotFoundException);

    EXPECT_EQ(keysOf(*pConfig, ""), (Names{"system"}));
    EXPECT_EQ(keysOf(*pConfig, "system"),
              (Names{"osName", "osVersion", "osArchitecture", "nodeName", "nodeId", "currentDir", "homeDir",
                     "tempDir", "dateTime", "pid", "env"}));
    // "env" is listed as a name, but its variables are not, although each can be read by its full
    // key.
    EXPECT_EQ(keysOf(*pConfig, "system.env"), Names{});
}

TEST(SystemConfiguration, IsReadOnly)
{
    AutoPtr<SystemConfiguration> pConfig(new SystemConfiguration);
    // Read beforehand to show below that the refused write changed nothing.
    const std::string osName = pConfig->getString("system.osName");
    try
    {
        pConfig->setString("system.osName", "other");
        FAIL();
    }
    catch (const InvalidAccessException& exc)
    {
        EXPECT_EQ(exc.message(), "Attempt to modify a system property: system.osName");
    }
    EXPECT_EQ(pConfig->getString("system.osName"), osName);
    try
    {
        pConfig->remove("system.pid");
        FAIL();
    }
    catch (const NotImplementedException& exc)
    {
        EXPECT_EQ(exc.message(), "Removing a key in a SystemConfiguration");
    }
}

// Shows the key a view hands to its parent.
class KeyEcho : public MapConfiguration
{
public:
    // Mutable because getRaw() is const and still has to record the key.
    mutable std::vector<std::string> asked;

protected:
    bool getRaw(const std::string& key, std::string& value) const override
    {
        asked.push_back(key);
        return MapConfiguration::getRaw(key, value);
    }
};

TEST(ConfigurationView, TranslatesKeys)
{
    struct Case
    {
        std::string prefix;
        std::string key;
        std::string translated;
    };
    // A dot joins prefix and key, except before an index or an empty key. With an empty prefix the
    // key passes unchanged.
    const Case cases[] = {
        {"logging", "loggers.root", "logging.loggers.root"},
        {"logging", "[1]", "logging[1]"},
        {"logging", "", "logging"},
        {"", "a.b", "a.b"},
        {"", "[1]", "[1]"},
    };
    AutoPtr<KeyEcho> pParent(new KeyEcho);
    for (const Case& c : cases)
    {
        AutoPtr<AbstractConfiguration> pView = pParent->createView(c.prefix);
        // Emptied so that front() is the first key asked for by this lookup. Only the first
        // counts, since a view may go on to ask for the key without the prefix.
        pParent->asked.clear();
        pView->hasProperty(c.key);
        ASSERT_FALSE(pParent->asked.empty());
        EXPECT_EQ(pParent->asked.front(), c.translated) << c.prefix << " / " << c.key;
    }
}

TEST(ConfigurationView, ShowsThePartUnderItsPrefix)
{
    AutoPtr<MapConfiguration> pParent = mapOf({{"p.x", "1"}, {"y", "2"}, {"p.q.r", "3"}, {"p.ref", "${x}"}});
    AutoPtr<AbstractConfiguration> pView = pParent->createView("p");
    EXPECT_EQ(pView->getString("x"), "1");
    // "p.y" does not exist, so the view falls back to the parent's own "y".
    EXPECT_EQ(pView->getString("y"), "2");
    // The parent has no plain "x"; the reference resolves because the view looks it up as "p.x".
    EXPECT_EQ(pView->getString("ref"), "1");
    EXPECT_EQ(keysOf(*pView, ""), (Names{"q", "ref", "x"}));
    EXPECT_EQ(keysOf(*pView, "q"), (Names{"r"}));

    EventCounter parentEvents, viewEvents;
    parentEvents.attach(*pParent);
    viewEvents.attach(*pView);
    pView->setString("new", "n");
    EXPECT_EQ(pParent->getString("p.new"), "n");
    // As with layers, a write through the view fires only the view's event, while the removal
    // below fires on both.
    EXPECT_EQ(parentEvents.changes, 0);
    EXPECT_EQ(viewEvents.changes, 1);
    pView->remove("new");
    EXPECT_FALSE(pParent->hasProperty("p.new"));
    EXPECT_EQ(parentEvents.removals, 1);
    EXPECT_EQ(viewEvents.removals, 1);

    const AbstractConfiguration& constParent = *pParent;
    AutoPtr<const AbstractConfiguration> pConstView = constParent.createView("p.q");
    EXPECT_EQ(pConstView->getString("r"), "3");
}

TEST(ConfigurationView, KeepsItsParentAlive)
{
    AutoPtr<AbstractConfiguration> pView;
    {
        AutoPtr<MapConfiguration> pParent = mapOf({{"p.x", "1"}});
        pView = pParent->createView("p");
        EXPECT_EQ(pParent->referenceCount(), 2);
    }
    // pParent is gone by now; the view's own reference keeps the map alive.
    EXPECT_EQ(pView->getString("x"), "1");
    EXPECT_THROW(AutoPtr<ConfigurationView>(new ConfigurationView("p", nullptr)), NullPointerException);
}
