/*
 * Keeps a date and time as local wall clock fields together with the offset from UTC, in seconds,
 * that applies to them. Constructors and assignments either take the offset from the caller or
 * have determineTzd look it up, and they shift the fields only when the input was UTC. Differences
 * and arithmetic go back through utcTime(), which removes the offset again. The two members must
 * change together, or utc() and utcTime() yield a different instant.
 */
#include "kivo/localdatetime.h"

#include "kivo/timezone.h"

#include <algorithm>

namespace Kivo
{

namespace
{

Timespan seconds(int count)
{
    // The count is widened first, so the product is not computed in int.
    return Timespan(Int64(count) * Timespan::SECONDS);
}

} // namespace

LocalDateTime::LocalDateTime() : _tzd(0)
{
    determineTzd(true);
}

LocalDateTime::LocalDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             int microsecond)
    : _dateTime(year, month, day, hour, minute, second, millisecond, microsecond), _tzd(0)
{
    // The fields are local already, so only the offset is looked up and nothing is shifted.
    determineTzd(false);
}

LocalDateTime::LocalDateTime(int tzd, int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int microsecond)
    : _dateTime(year, month, day, hour, minute, second, millisecond, microsecond), _tzd(tzd)
{
}

LocalDateTime::LocalDateTime(const DateTime& dateTime) : _dateTime(dateTime), _tzd(0)
{
    determineTzd(true);
}

LocalDateTime::LocalDateTime(int tzd, const DateTime& dateTime) : _dateTime(dateTime), _tzd(tzd)
{
    adjustForTzd();
}

LocalDateTime::LocalDateTime(int tzd, const DateTime& dateTime, bool adjust) : _dateTime(dateTime), _tzd(tzd)
{
    // Without adjust, dateTime must already hold the local time that belongs to tzd.
    if (adjust)
        adjustForTzd();
}

LocalDateTime::LocalDateTime(double julianDay) : _dateTime(julianDay), _tzd(0)
{
    determineTzd(true);
}

LocalDateTime::LocalDateTime(int tzd, double julianDay) : _dateTime(julianDay), _tzd(tzd)
{
    adjustForTzd();
}

LocalDateTime::LocalDateTime(const LocalDateTime& dateTime) = default;

LocalDateTime::LocalDateTime(DateTime::UtcTimeVal utcTime, Timestamp::TimeDiff diff, int tzd)
    : _dateTime(utcTime, diff), _tzd(tzd)
{
    adjustForTzd();
}

LocalDateTime::~LocalDateTime() = default;

LocalDateTime& LocalDateTime::operator=(const LocalDateTime& dateTime) = default;

LocalDateTime& LocalDateTime::operator=(const Timestamp& timestamp)
{
    // Assigning the instant already held changes nothing, so an offset given by the caller
    // survives.
    if (timestamp != this->timestamp())
    {
        _dateTime = timestamp;
        determineTzd(true);
    }
    return *this;
}

LocalDateTime& LocalDateTime::operator=(double julianDay)
{
    _dateTime = julianDay;
    determineTzd(true);
    return *this;
}

LocalDateTime& LocalDateTime::assign(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond, int microsecond)
{
    _dateTime.assign(year, month, day, hour, minute, second, millisecond, microsecond);
    determineTzd(false);
    return *this;
}

LocalDateTime& LocalDateTime::assign(int tzd, int year, int month, int day, int hour, int minute, int second,
                                     int millisecond, int microsecond)
{
    _dateTime.assign(year, month, day, hour, minute, second, millisecond, microsecond);
    _tzd = tzd;
    return *this;
}

LocalDateTime& LocalDateTime::assign(int tzd, double julianDay)
{
    _tzd = tzd;
    _dateTime = julianDay;
    adjustForTzd();
    return *this;
}

void LocalDateTime::swap(LocalDateTime& dateTime)
{
    _dateTime.swap(dateTime._dateTime);
    std::swap(_tzd, dateTime._tzd);
}

DateTime LocalDateTime::utc() const
{
    return DateTime(_dateTime.utcTime(), -Int64(_tzd) * Timespan::SECONDS);
}

DateTime::UtcTimeVal LocalDateTime::utcTime() const
{
    // The value counts steps of 100 ns, ten million to the second: an offset of 3600 takes off
    // 36,000,000,000.
    return _dateTime.utcTime() - Int64(_tzd) * 10000000;
}

LocalDateTime LocalDateTime::operator+(const Timespan& span) const
{
    // The result is built from UTC, so its offset is looked up for the new instant. An offset the
    // caller once gave is not carried over.
    return LocalDateTime(DateTime(utcTime(), span.totalMicroseconds()));
}

LocalDateTime LocalDateTime::operator-(const Timespan& span) const
{
    return LocalDateTime(DateTime(utcTime(), -span.totalMicroseconds()));
}

Timespan LocalDateTime::operator-(const LocalDateTime& dateTime) const
{
    // Dividing by 10 turns steps of 100 ns into microseconds; the remainder is cut off.
    return Timespan((utcTime() - dateTime.utcTime()) / 10);
}

LocalDateTime& LocalDateTime::operator+=(const Timespan& span)
{
    *this = *this + span;
    return *this;
}

LocalDateTime& LocalDateTime::operator-=(const Timespan& span)
{
    *this = *this - span;
    return *this;
}

std::time_t LocalDateTime::dstOffset(int& dstOffset) const
{
    std::time_t epochTime = 0;
    // With 7200 from tzdAtLocal and 3600 from utcOffset, dstOffset becomes 3600.
    dstOffset = Timezone::tzdAtLocal(_dateTime, epochTime) - Timezone::utcOffset();
    return epochTime;
}

void LocalDateTime::determineTzd(bool adjust)
{
    // The differential is the zone database's for the instant itself, not
    // the present standard offset plus a fixed hour: zones differ in their
    // daylight saving shift and have changed their offsets over the years.
    if (adjust)
    {
        // _dateTime must still be UTC here: the lookup comes before the shift, and a second call
        // would shift it twice.
        _tzd = Timezone::tzdAt(_dateTime.timestamp());
        adjustForTzd();
    }
    else
    {
        std::time_t epochTime = 0;
        _tzd = Timezone::tzdAtLocal(_dateTime, epochTime);
    }
}

void LocalDateTime::adjustForTzd()
{
    _dateTime += seconds(_tzd);
}

} // namespace Kivo
