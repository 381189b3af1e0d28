/*
 * Stacks several configurations and makes them look like one. _configs is kept in ascending order
 * of priority number, and a read goes through it from the front until a layer has the key, so
 * lower numbers win. The public ways of adding a layer all end in the four-argument add, which
 * keeps that order. Writes and removals go to the first writeable layer alone, while listings
 * merge the names of all layers.
 */
#include "kivo/util/layeredconfiguration.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <set>

namespace Kivo
{
namespace Util
{

LayeredConfiguration::LayeredConfiguration() = default;

LayeredConfiguration::~LayeredConfiguration() = default;

void LayeredConfiguration::add(AbstractConfiguration* pConfig)
{
    add(pConfig, lastPriority(), false, true);
}

void LayeredConfiguration::add(AbstractConfiguration* pConfig, bool shared)
{
    add(pConfig, lastPriority(), false, shared);
}

void LayeredConfiguration::add(AbstractConfiguration* pConfig, int priority)
{
    add(pConfig, priority, false, true);
}

void LayeredConfiguration::add(AbstractConfiguration* pConfig, int priority, bool shared)
{
    add(pConfig, priority, false, shared);
}

void LayeredConfiguration::addFront(AbstractConfiguration* pConfig)
{
    add(pConfig, firstPriority(), false, true);
}

void LayeredConfiguration::addFront(AbstractConfiguration* pConfig, bool shared)
{
    add(pConfig, firstPriority(), false, shared);
}

void LayeredConfiguration::addWriteable(AbstractConfiguration* pConfig, int priority)
{
    add(pConfig, priority, true, true);
}

void LayeredConfiguration::addWriteable(AbstractConfiguration* pConfig, int priority, bool shared)
{
    add(pConfig, priority, true, shared);
}

void LayeredConfiguration::add(AbstractConfiguration* pConfig, int priority, bool writeable, bool shared)
{
    KIVO_ASSERT_NOT_NULL(pConfig);
    ConfigItem item{AutoPtr<AbstractConfiguration>(pConfig, shared), priority, writeable};
    // Before the first layer of equal or higher priority: of equal
    // priorities the newest is consulted first.
    std::list<ConfigItem>::iterator it = _configs.begin();
    // With layers at 0, 5 and 5, a new layer of priority 5 goes in right after the 0 and so hides
    // equal keys in both older ones.
    while (it != _configs.end() && it->priority < priority)
        ++it;
    _configs.insert(it, item);
}

// Layers are matched by address and the first match is removed; a pointer that was not added
// changes nothing. The loop must end after the erase, which invalidates the iterator.
void LayeredConfiguration::removeConfiguration(AbstractConfiguration* pConfig)
{
    for (std::list<ConfigItem>::iterator it = _configs.begin(); it != _configs.end(); ++it)
    {
        if (it->pConfig.get() == pConfig)
        {
            _configs.erase(it);
            return;
        }
    }
}

int LayeredConfiguration::lastPriority() const
{
    // One past the highest number in use, so the new layer is consulted last; the first layer gets
    // 0.
    return _configs.empty() ? 0 : _configs.back().priority + 1;
}

int LayeredConfiguration::firstPriority() const
{
    // One below the lowest number, which may be negative: in front of a layer at 0 the new one
    // gets -1.
    return _configs.empty() ? 0 : _configs.front().priority - 1;
}

LayeredConfiguration::ConfigItem* LayeredConfiguration::firstWriteable()
{
    for (ConfigItem& item : _configs)
    {
        if (item.writeable)
            return &item;
    }
    return nullptr;
}

bool LayeredConfiguration::getRaw(const std::string& key, std::string& value) const
{
    for (const ConfigItem& item : _configs)
    {
        if (item.pConfig->getRaw(key, value))
            return true;
    }
    return false;
}

void LayeredConfiguration::setRaw(const std::string& key, const std::string& value)
{
    // A read-only layer in front that holds the same key still supplies the value on the next
    // read.
    ConfigItem* pItem = firstWriteable();
    if (!pItem)
        throw RuntimeException("No writeable configuration object to store the property", key);
    pItem->pConfig->setRaw(key, value);
}

void LayeredConfiguration::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    // A name found in several layers is reported once, at the place of the layer consulted first.
    // Names already in range on entry are not taken into account.
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const ConfigItem& item : _configs)
    {
        names.clear();
        item.pConfig->enumerate(key, names);
        for (const std::string& name : names)
        {
            if (seen.insert(name).second)
                range.push_back(name);
        }
    }
}

void LayeredConfiguration::removeRaw(const std::string& key)
{
    // Without a writeable layer this does nothing, whereas setRaw throws. The key can still be
    // found afterwards if another layer holds it.
    ConfigItem* pItem = firstWriteable();
    if (pItem)
        pItem->pConfig->remove(key);
}

} // namespace Util
} // namespace Kivo
