#ifndef KIVO_UTIL_LAYEREDCONFIGURATION_H
#define KIVO_UTIL_LAYEREDCONFIGURATION_H

#include "kivo/util/abstractconfiguration.h"

#include <list>

namespace Kivo
{
namespace Util
{

// Several configurations seen as one. Layers are consulted in ascending
// priority, and among equal priorities the one added last first: a read
// takes the first layer that holds the key, a write and a removal go to the
// first writeable layer. Listing merges the names of all layers.
//
// The add operations take `shared`: true when the caller keeps its own
// reference (the layered configuration takes another), false when it hands
// over the reference of an object just created with new.
class LayeredConfiguration : public AbstractConfiguration
{
public:
    struct ConfigItem
    {
        AutoPtr<AbstractConfiguration> pConfig;
        int priority;
        bool writeable;
    };

    LayeredConfiguration();

    // Read-only layer with a priority one more than the last layer's (0 first).
    void add(AbstractConfiguration* pConfig);
    void add(AbstractConfiguration* pConfig, bool shared);
    void add(AbstractConfiguration* pConfig, int priority);
    void add(AbstractConfiguration* pConfig, int priority, bool shared);
    void add(AbstractConfiguration* pConfig, int priority, bool writeable, bool shared);
    // Read-only layer with a priority one less than the first layer's (0 first).
    void addFront(AbstractConfiguration* pConfig);
    void addFront(AbstractConfiguration* pConfig, bool shared);
    void addWriteable(AbstractConfiguration* pConfig, int priority);
    void addWriteable(AbstractConfiguration* pConfig, int priority, bool shared);

    // Drops the first layer holding this very object; nothing when none does.
    void removeConfiguration(AbstractConfiguration* pConfig);

protected:
    ~LayeredConfiguration() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    // Throws RuntimeException when no layer is writeable.
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    // Removes through the writeable layer's own remove, so its events fire;
    // without a writeable layer nothing happens.
    void removeRaw(const std::string& key) override;

private:
    int lastPriority() const;
    int firstPriority() const;
    ConfigItem* firstWriteable();

    std::list<ConfigItem> _configs;
};

} // namespace Util
} // namespace Kivo

#endif
