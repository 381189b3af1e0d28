#ifndef KIVO_ROTATESTRATEGY_H
#define KIVO_ROTATESTRATEGY_H

#include "kivo/datetime.h"
#include "kivo/localdatetime.h"
#include "kivo/logclock.h"
#include "kivo/logfile.h"
#include "kivo/timespan.h"
#include "kivo/timestamp.h"

#include <string>

namespace Kivo
{

// Tells a file channel when its log file must be rotated. The channel asks
// before every message and once more right after each rotation.
class RotateStrategy
{
public:
    RotateStrategy();
    virtual ~RotateStrategy();
    RotateStrategy(const RotateStrategy&) = delete;
    RotateStrategy& operator=(const RotateStrategy&) = delete;

    virtual bool mustRotate(LogFile* pFile) = 0;
};

// Rotates at a time of day, "[day,][hour:]minute", on the clock DT: DateTime
// for UTC, LocalDateTime for the local wall clock. Without an hour it
// rotates every hour, without a day every day.
template <class DT> class RotateAtTimeStrategy : public RotateStrategy
{
public:
    // Throws InvalidArgumentException "Rotation time must be specified." for
    // an empty text and "Invalid rotation time specified." for a malformed
    // one or an hour or minute out of range (an hour of -1 means every
    // hour); SyntaxException for a bad weekday name or number.
    explicit RotateAtTimeStrategy(const std::string& rtime, const LogClock& clock = LogClock());
    ~RotateAtTimeStrategy() override;

    // True once the clock reaches the next rotation time, which then moves
    // on by one period from the old one (not from now).
    bool mustRotate(LogFile* pFile) override;

    // The next moment of rotation.
    const DT& threshold() const { return _threshold; }

private:
    void getNextRollover();

    LogClock _clock;
    DT _threshold;
    int _day;
    int _hour;
    int _minute;
};

extern template class RotateAtTimeStrategy<DateTime>;
extern template class RotateAtTimeStrategy<LocalDateTime>;

// Rotates when a span has passed since the last rotation. Every new log file
// starts with a tag line holding the rotation time, so a later process
// learns from the file when it was last rotated.
class RotateByIntervalStrategy : public RotateStrategy
{
public:
    // Throws InvalidArgumentException "time span must be greater than zero".
    explicit RotateByIntervalStrategy(const Timespan& span, const LogClock& clock = LogClock());
    ~RotateByIntervalStrategy() override;

    // Reads the time of the last rotation from the file's tag line (or takes
    // the file's creation date) the first time; writes the tag line into an
    // empty file.
    bool mustRotate(LogFile* pFile) override;

    // The start of the tag line, "# Log file created/rotated ".
    static const std::string ROTATE_TAG;

private:
    Timestamp readLastRotation(LogFile* pFile) const;

    Timespan _span;
    Timestamp _lastRotation;
    LogClock _clock;
};

// Rotates when the file has reached a size in bytes.
class RotateBySizeStrategy : public RotateStrategy
{
public:
    // Throws InvalidArgumentException "size must be greater than zero".
    explicit RotateBySizeStrategy(UInt64 size);
    ~RotateBySizeStrategy() override;

    bool mustRotate(LogFile* pFile) override;

private:
    UInt64 _size;
};

} // namespace Kivo

#endif
