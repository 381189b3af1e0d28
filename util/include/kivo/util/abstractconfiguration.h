#ifndef KIVO_UTIL_ABSTRACTCONFIGURATION_H
#define KIVO_UTIL_ABSTRACTCONFIGURATION_H

#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
#include "kivo/mutex.h"
#include "kivo/refcountedobject.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

class ConfigurationView;
class LayeredConfiguration;

// Base of every configuration: string values under hierarchical keys whose
// levels are separated by ".". A concrete configuration supplies the four
// storage operations; this class adds typed access, locking, expansion of
// "${key}" references inside values and change events.
//
// Every getter, key listing and storage call runs under the object's own
// mutex; the events fire outside it, so a delegate may use the
// configuration. Configurations are counted objects held through AutoPtr.
class AbstractConfiguration : public RefCountedObject
{
public:
    // The argument of the two value events. A propertyChanging delegate may
    // assign value; the assigned text is what is stored and reported.
    struct KeyValue
    {
        KeyValue(const std::string& k, std::string& v) : key(k), value(v) {}

        const std::string& key;
        std::string& value;
    };

    BasicEvent<KeyValue> propertyChanging;
    BasicEvent<const KeyValue> propertyChanged;
    BasicEvent<const std::string> propertyRemoving;
    BasicEvent<const std::string> propertyRemoved;

    AbstractConfiguration();

    bool hasProperty(const std::string& key) const;
    bool has(const std::string& key) const { return hasProperty(key); }
    bool hasKey(const std::string& key) const { return hasProperty(key); }

    // The getters without a default throw NotFoundException (the key) when
    // the key is missing. A default is used only for a missing key, and it
    // is returned as given, never expanded; a present value that does not
    // convert throws SyntaxException in both forms.
    std::string getString(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    // The stored text without expansion.
    std::string getRawString(const std::string& key) const;
    std::string getRawString(const std::string& key, const std::string& defaultValue) const;
    // Decimal, or hexadecimal after a lower-case "0x" (bit pattern: 0xFFFFFFFF is -1).
    int getInt(const std::string& key) const;
    int getInt(const std::string& key, int defaultValue) const;
    double getDouble(const std::string& key) const;
    double getDouble(const std::string& key, double defaultValue) const;
    // A number (non-zero is true) or, in any case, true/yes/on, false/no/off.
    bool getBool(const std::string& key) const;
    bool getBool(const std::string& key, bool defaultValue) const;

    // Each setter fires propertyChanging, stores the (possibly changed) text
    // and fires propertyChanged, while events are enabled.
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);

    // Removes the key and everything below it, firing propertyRemoving and
    // propertyRemoved around the removal.
    void remove(const std::string& key);

    // Replaces range with the top-level key names.
    void keys(std::vector<std::string>& range) const;
    // Replaces range with the names of the direct sub-keys of key.
    void keys(const std::string& key, std::vector<std::string>& range) const;

    // A view of this configuration under prefix; it keeps this one alive.
    AutoPtr<AbstractConfiguration> createView(const std::string& prefix);
    AutoPtr<const AbstractConfiguration> createView(const std::string& prefix) const;

    // The value with its "${key}" references replaced. A reference to a
    // missing key stays as written. Fails with CircularReferenceException
    // when references nest more than ten deep (a key that names itself) or
    // when one expansion would make more than MAX_SUBSTITUTIONS substitutions.
    std::string expand(const std::string& value) const;

    void enableEvents(bool enable = true);
    bool eventsEnabled() const;

    // Bounds the total work of one expansion: without it, a handful of keys
    // that each refer to the next one several times would multiply into an
    // exponential amount of text while staying within the depth limit.
    static const int MAX_SUBSTITUTIONS = 10000;

protected:
    virtual ~AbstractConfiguration();

    // The storage operations. getRaw returns the stored text without
    // expansion; enumerate appends the names (last component only) of the
    // direct sub-keys of key, the empty key naming the top.
    virtual bool getRaw(const std::string& key, std::string& value) const = 0;
    virtual void setRaw(const std::string& key, const std::string& value) = 0;
    virtual void enumerate(const std::string& key, std::vector<std::string>& range) const = 0;
    // Throws NotImplementedException "removeRaw()" unless overridden.
    virtual void removeRaw(const std::string& key);

    // Expansion at the next nesting depth; the getters use it under the mutex.
    std::string expandNested(const std::string& value) const;

    static int parseInt(const std::string& value);
    static bool parseBool(const std::string& value);

private:
    std::string expandOnce(const std::string& value) const;
    // Reads the key under the mutex and converts the expanded value; false
    // when the key is missing.
    template <class T, class Convert> bool read(const std::string& key, T& result, Convert convert) const;
    template <class T, class Convert> T readOrThrow(const std::string& key, Convert convert) const;
    void store(const std::string& key, const std::string& value);

    mutable int _depth;
    mutable int _substitutions;
    bool _eventsEnabled;
    mutable FastMutex _mutex;

    friend class LayeredConfiguration;
    friend class ConfigurationView;
};

} // namespace Util
} // namespace Kivo

#endif
