#ifndef KIVO_UUIDGENERATOR_H
#define KIVO_UUIDGENERATOR_H

#include "kivo/environment.h"
#include "kivo/mutex.h"
#include "kivo/random.h"
#include "kivo/timestamp.h"
#include "kivo/uuid.h"

#include <string>

namespace Kivo
{

class DigestEngine;

// Makes new UUIDs: time-based (version 1) from the clock, a random clock
// sequence and the host's node address; name-based (version 3) from a
// name space and a name; random (version 4) from the cryptographic random
// source. All operations may be called from several threads.
class UUIDGenerator
{
public:
    UUIDGenerator();
    ~UUIDGenerator();

    UUIDGenerator(const UUIDGenerator&) = delete;
    UUIDGenerator& operator=(const UUIDGenerator&) = delete;

    // A time-based identifier. Time values never repeat within a generator:
    // up to ten identifiers share one microsecond clock reading (their time
    // values 1 apart); the next waits for the clock to move.
    UUID create();
    // A name-based identifier hashed with MD5: RFC 4122 version 3.
    UUID createFromName(const UUID& nsid, const std::string& name);
    // A name-based identifier hashed with the given engine, whose digests
    // must have at least 16 bytes; stamped as version 3 whatever the engine.
    UUID createFromName(const UUID& nsid, const std::string& name, DigestEngine& de);
    // A random identifier. Throws SystemException when the random source
    // fails.
    UUID createRandom();
    // create(), or createRandom() when create() throws a Kivo exception.
    UUID createOne();

    // The process-wide generator, created on first use.
    static UUIDGenerator& defaultGenerator();

private:
    // 100-nanosecond units since 1582-10-15 for the next time-based value.
    Timestamp::UtcTimeVal timeStamp();

    FastMutex _mutex;
    Random _random;
    Timestamp _lastTime;
    int _ticks;
    Environment::NodeId _node;
    bool _haveNode;
};

} // namespace Kivo

#endif
