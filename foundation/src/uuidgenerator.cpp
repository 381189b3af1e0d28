/*
 * Makes UUIDs from the clock and node id, from a hashed name, or from random bytes. The mutex in
 * create guards the cached node id, the counters of timeStamp and _random; the name and random
 * paths touch none of these. createOne tries create first and falls back to random bytes when it
 * throws an Exception.
 */
#include "kivo/uuidgenerator.h"

#include "kivo/bugcheck.h"
#include "kivo/md5engine.h"
#include "kivo/randomstream.h"
#include "kivo/singletonholder.h"

#include <cstring>

namespace Kivo
{

namespace
{

// The clock reads microseconds and a UUID counts 100-nanosecond units, so
// ten time values fit into one reading. More identifiers from one reading
// would take the values of the next microsecond and repeat them once the
// clock moves on; the generator waits for the clock instead.
const int MAX_TICKS = int(10000000 / Timestamp::resolution()) - 1;

} // namespace

UUIDGenerator::UUIDGenerator() : _random(256), _ticks(0), _haveNode(false)
{
    std::memset(_node, 0, sizeof(_node));
}

UUIDGenerator::~UUIDGenerator() = default;

UUID UUIDGenerator::create()
{
    FastMutex::ScopedLock lock(_mutex);
    if (!_haveNode)
    {
        // The flag is set after this call, so a lookup that throws is tried again next time.
        Environment::nodeId(_node);
        _haveNode = true;
    }
    Timestamp::UtcTimeVal tv = timeStamp();
    UInt32 timeLow = UInt32(tv & 0xFFFFFFFF);
    UInt16 timeMid = UInt16((tv >> 32) & 0xFFFF);
    UInt16 timeHiAndVersion = UInt16(((tv >> 48) & 0x0FFF) + (UUID::VERSION_TIME_BASED << 12));
    // Fourteen random bits, with the variant bits 10 on top.
    UInt16 clockSeq = UInt16(((_random.next() >> 4) & 0x3FFF) | 0x8000);
    return UUID(timeLow, timeMid, timeHiAndVersion, clockSeq, _node);
}

UUID UUIDGenerator::createFromName(const UUID& nsid, const std::string& name)
{
    MD5Engine md5;
    return createFromName(nsid, name, md5);
}

UUID UUIDGenerator::createFromName(const UUID& nsid, const std::string& name, DigestEngine& de)
{
    KIVO_ASSERT(de.digestLength() >= 16);
    char bytes[16];
    nsid.copyTo(bytes);
    // Clears what the caller's engine may already hold, so that the same namespace and name give
    // the same UUID.
    de.reset();
    de.update(bytes, sizeof(bytes));
    de.update(name);
    const DigestEngine::Digest& digest = de.digest();
    std::memcpy(bytes, digest.data(), sizeof(bytes));
    return UUID(bytes, UUID::VERSION_NAME_BASED);
}

UUID UUIDGenerator::createRandom()
{
    char bytes[16];
    RandomInputStream random;
    random.read(bytes, sizeof(bytes));
    if (random.gcount() != std::streamsize(sizeof(bytes)))
        throw SystemException("cannot read from the random source");
    return UUID(bytes, UUID::VERSION_RANDOM);
}

UUID UUIDGenerator::createOne()
{
    try
    {
        return create();
    }
    catch (const Exception&)
    {
        return createRandom();
    }
}

UUIDGenerator& UUIDGenerator::defaultGenerator()
{
    static SingletonHolder<UUIDGenerator> holder;
    return *holder.get();
}

// Needs _mutex held, as create does, since it changes _lastTime and _ticks.
Timestamp::UtcTimeVal UUIDGenerator::timeStamp()
{
    Timestamp now;
    for (;;)
    {
        if (now != _lastTime)
        {
            _lastTime = now;
            _ticks = 0;
            break;
        }
        // The clock has not moved: at microsecond resolution ticks 0 to 9 give ten values, and the
        // next call spins until the reading changes.
        if (_ticks < MAX_TICKS)
        {
            ++_ticks;
            break;
        }
        now.update();
    }
    return now.utcTime() + _ticks;
}

} // namespace Kivo
