/*
 * Implements typed access to configuration values on top of the raw hooks getRaw, setRaw,
 * enumerate and removeRaw. A typed getter goes through read, which fetches the raw text, expands
 * the ${name} references in it and converts the result. The typed setters turn their value into
 * text and meet in store, which puts the raw write between two events. _mutex is held around each
 * raw hook and for the whole of an expansion, whose counters _depth and _substitutions belong to
 * the object; the events are raised outside it.
 */
#include "kivo/util/abstractconfiguration.h"

#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/scopedlock.h"
#include "kivo/stringfunctions.h"
#include "kivo/util/configurationview.h"

namespace Kivo
{
namespace Util
{

namespace
{

// References nest at most this deep; the value a getter reads counts as one.
const int MAX_DEPTH = 10;

// Counts one level of expansion for as long as it lives, also when the
// level ends with an exception.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DepthGuard() { --_depth; }

    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& _depth;
};

std::string identity(const std::string& value)
{
    return value;
}

} // namespace

AbstractConfiguration::AbstractConfiguration() : _depth(0), _substitutions(0), _eventsEnabled(true) {}

AbstractConfiguration::~AbstractConfiguration() = default;

// Looks up, expands and converts under one lock, because expandNested works on the object's
// counters. Returns false, with result untouched, only for a missing key. A value that exists but
// cannot be expanded or converted throws, so the getters with a default use it for absent keys,
// not for malformed values.
template <class T, class Convert>
bool AbstractConfiguration::read(const std::string& key, T& result, Convert convert) const
{
    FastMutex::ScopedLock lock(_mutex);
    std::string value;
    if (!getRaw(key, value))
        return false;
    result = convert(expandNested(value));
    return true;
}

template <class T, class Convert>
T AbstractConfiguration::readOrThrow(const std::string& key, Convert convert) const
{
    T result{};
    if (!read(key, result, convert))
        throw NotFoundException(key);
    return result;
}

// Looks at the raw value only, so a key counts as present even when expanding its value would
// throw.
bool AbstractConfiguration::hasProperty(const std::string& key) const
{
    FastMutex::ScopedLock lock(_mutex);
    std::string value;
    return getRaw(key, value);
}

std::string AbstractConfiguration::getString(const std::string& key) const
{
    return readOrThrow<std::string>(key, identity);
}

std::string AbstractConfiguration::getString(const std::string& key, const std::string& defaultValue) const
{
    std::string result;
    return read(key, result, identity) ? result : defaultValue;
}

std::string AbstractConfiguration::getRawString(const std::string& key) const
{
    FastMutex::ScopedLock lock(_mutex);
    std::string value;
    if (!getRaw(key, value))
        throw NotFoundException(key);
    return value;
}

std::string AbstractConfiguration::getRawString(const std::string& key, const std::string& defaultValue) const
{
    FastMutex::ScopedLock lock(_mutex);
    std::string value;
    return getRaw(key, value) ? value : defaultValue;
}

int AbstractConfiguration::getInt(const std::string& key) const
{
    return readOrThrow<int>(key, parseInt);
}

int AbstractConfiguration::getInt(const std::string& key, int defaultValue) const
{
    int result = 0;
    return read(key, result, parseInt) ? result : defaultValue;
}

double AbstractConfiguration::getDouble(const std::string& key) const
{
    return readOrThrow<double>(key, NumberParser::parseFloat);
}

double AbstractConfiguration::getDouble(const std::string& key, double defaultValue) const
{
    double result = 0;
    return read(key, result, NumberParser::parseFloat) ? result : defaultValue;
}

bool AbstractConfiguration::getBool(const std::string& key) const
{
    return readOrThrow<bool>(key, parseBool);
}

bool AbstractConfiguration::getBool(const std::string& key, bool defaultValue) const
{
    bool result = false;
    return read(key, result, parseBool) ? result : defaultValue;
}

void AbstractConfiguration::setString(const std::string& key, const std::string& value)
{
    store(key, value);
}

void AbstractConfiguration::setInt(const std::string& key, int value)
{
    store(key, NumberFormatter::format(value));
}

void AbstractConfiguration::setDouble(const std::string& key, double value)
{
    store(key, NumberFormatter::format(value));
}

void AbstractConfiguration::setBool(const std::string& key, bool value)
{
    store(key, value ? "true" : "false");
}

// The events are raised without the lock, so a handler that reads this configuration does not meet
// a mutex its own thread already holds. When setRaw throws, propertyChanged is not raised.
void AbstractConfiguration::store(const std::string& key, const std::string& value)
{
    std::string text(value);
    KeyValue keyValue(key, text);
    if (_eventsEnabled)
        propertyChanging(this, keyValue);
    {
        FastMutex::ScopedLock lock(_mutex);
        setRaw(key, text);
    }
    // Tested again, so a propertyChanging handler that turns events off suppresses this one too.
    if (_eventsEnabled)
        propertyChanged(this, keyValue);
}

void AbstractConfiguration::remove(const std::string& key)
{
    if (_eventsEnabled)
        propertyRemoving(this, key);
    {
        FastMutex::ScopedLock lock(_mutex);
        removeRaw(key);
    }
    if (_eventsEnabled)
        propertyRemoved(this, key);
}

void AbstractConfiguration::keys(std::vector<std::string>& range) const
{
    keys(std::string(), range);
}

void AbstractConfiguration::keys(const std::string& key, std::vector<std::string>& range) const
{
    FastMutex::ScopedLock lock(_mutex);
    range.clear();
    enumerate(key, range);
}

AutoPtr<AbstractConfiguration> AbstractConfiguration::createView(const std::string& prefix)
{
    return new ConfigurationView(prefix, this);
}

AutoPtr<const AbstractConfiguration> AbstractConfiguration::createView(const std::string& prefix) const
{
    // The view only writes through to its parent when the caller writes
    // through the view, which a pointer to const does not allow.
    return new ConfigurationView(prefix, const_cast<AbstractConfiguration*>(this));
}

// The given text counts as the first level of nesting, just as a getter's value does.
std::string AbstractConfiguration::expand(const std::string& value) const
{
    FastMutex::ScopedLock lock(_mutex);
    return expandNested(value);
}

void AbstractConfiguration::enableEvents(bool enable)
{
    _eventsEnabled = enable;
}

bool AbstractConfiguration::eventsEnabled() const
{
    return _eventsEnabled;
}

// Default for configurations without removal. remove() has already raised propertyRemoving when
// this throws; propertyRemoved does not follow.
void AbstractConfiguration::removeRaw(const std::string&)
{
    throw NotImplementedException("removeRaw()");
}

// The caller must hold _mutex. With a = "${a}", the value read is level 1, its references open
// levels 2 to 10, and level 11 throws. The guard is built before the test, so the throw gives its
// level back and _depth returns to 0 for the next call.
std::string AbstractConfiguration::expandNested(const std::string& value) const
{
    DepthGuard guard(_depth);
    if (_depth > MAX_DEPTH)
        throw CircularReferenceException("Too many property references encountered");
    // Only the outermost level resets the count, so it covers all references of one whole
    // expansion.
    if (_depth == 1)
        _substitutions = 0;
    return expandOnce(value);
}

std::string AbstractConfiguration::expandOnce(const std::string& value) const
{
    std::string result;
    std::string::const_iterator it = value.begin();
    const std::string::const_iterator end = value.end();
    while (it != end)
    {
        if (*it != '$')
        {
            result += *it++;
            continue;
        }
        // The "$" is written at once and taken back below if "{" follows. In "$${a}" the first "$"
        // stays and the second opens the reference, so doubling is no escape.
        result += *it++;
        if (it == end || *it != '{')
            continue;
        result.pop_back();
        ++it;
        std::string name;
        // The name ends at the first "}" and is not expanded itself: "${a${b}}" looks up "a${b"
        // and leaves the last "}" as text.
        while (it != end && *it != '}')
            name += *it++;
        if (it != end)
            ++it;
        std::string referenced;
        if (getRaw(name, referenced))
        {
            // Depth alone does not bound the work: with two references in every value the number
            // doubles per level, reaching 512 values at level 10.
            if (++_substitutions > MAX_SUBSTITUTIONS)
                throw CircularReferenceException("Too many property references encountered");
            result += expandNested(referenced);
        }
        else
        {
            // An unknown name is no error; the reference stays in the result as text.
            result += "${";
            result += name;
            result += '}';
        }
    }
    return result;
}

// Only a lower-case "0x" at the very start selects hexadecimal: "0x1F" gives 31, while "0X1F" goes
// to the plain parser.
int AbstractConfiguration::parseInt(const std::string& value)
{
    if (value.compare(0, 2, "0x") == 0)
        return static_cast<int>(NumberParser::parseHex(value.substr(2)));
    return NumberParser::parse(value);
}

// Numbers are tried first: "0" is false, and other integers such as "2" or "-1" are true. Words
// are compared after that, ignoring case.
bool AbstractConfiguration::parseBool(const std::string& value)
{
    int number = 0;
    if (NumberParser::tryParse(value, number))
        return number != 0;
    if (icompare(value, std::string("true")) == 0 || icompare(value, std::string("yes")) == 0 ||
        icompare(value, std::string("on")) == 0)
        return true;
    if (icompare(value, std::string("false")) == 0 || icompare(value, std::string("no")) == 0 ||
        icompare(value, std::string("off")) == 0)
        return false;
    throw SyntaxException("Cannot convert to boolean", value);
}

} // namespace Util
} // namespace Kivo
