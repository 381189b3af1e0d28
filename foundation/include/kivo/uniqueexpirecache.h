#ifndef KIVO_UNIQUEEXPIRECACHE_H
#define KIVO_UNIQUEEXPIRECACHE_H

#include "kivo/mutex.h"
#include "kivo/sharedptr.h"
#include "kivo/timestamp.h"

#include <map>

namespace Kivo
{

// A map from keys to values that each carry their own expiry instant
// (getExpiration(), as ExpirationDecorator has). An expired entry counts as
// absent and is dropped when it is next looked at. Every operation runs
// under the cache's mutex; TEventMutex is kept for the cache family's
// signature, this cache fires no events.
template <class TKey, class TValue, class TMutex = FastMutex, class TEventMutex = FastMutex>
class UniqueExpireCache
{
public:
    // Stores a copy of value, replacing an entry of the same key.
    void add(const TKey& key, const TValue& value)
    {
        typename TMutex::ScopedLock lock(_mutex);
        _entries[key] = value;
    }

    // Whether an unexpired entry exists for key.
    bool has(const TKey& key) const
    {
        typename TMutex::ScopedLock lock(_mutex);
        return findValid(key) != nullptr;
    }

    // A copy of the unexpired entry for key, or an empty pointer.
    SharedPtr<TValue> get(const TKey& key) const
    {
        typename TMutex::ScopedLock lock(_mutex);
        const TValue* pValue = findValid(key);
        return pValue ? SharedPtr<TValue>(new TValue(*pValue)) : SharedPtr<TValue>();
    }

    void remove(const TKey& key)
    {
        typename TMutex::ScopedLock lock(_mutex);
        _entries.erase(key);
    }

    void clear()
    {
        typename TMutex::ScopedLock lock(_mutex);
        _entries.clear();
    }

    // Unexpired entries only.
    std::size_t size() const
    {
        typename TMutex::ScopedLock lock(_mutex);
        const Timestamp now;
        std::size_t count = 0;
        for (const auto& entry : _entries)
            if (now < entry.second.getExpiration())
                ++count;
        return count;
    }

private:
    const TValue* findValid(const TKey& key) const
    {
        auto it = _entries.find(key);
        if (it == _entries.end())
            return nullptr;
        if (!(Timestamp() < it->second.getExpiration()))
        {
            _entries.erase(it);
            return nullptr;
        }
        return &it->second;
    }

    mutable TMutex _mutex;
    mutable std::map<TKey, TValue> _entries;
};

} // namespace Kivo

#endif
