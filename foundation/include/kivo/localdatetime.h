#ifndef KIVO_LOCALDATETIME_H
#define KIVO_LOCALDATETIME_H

#include "kivo/datetime.h"

#include <ctime>

namespace Kivo
{

// A date and time in local time together with its time-zone differential
// (tzd: local time minus UTC in seconds, daylight saving included), so it
// converts to and compares with UTC. The fields are the local wall-clock
// fields; the UTC instant is the fields read as UTC minus tzd. Where the
// differential is not given it comes from the machine's zone for that
// instant.
class LocalDateTime
{
public:
    // Now.
    LocalDateTime();
    // Local fields; the differential is the zone's for that local time.
    LocalDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0, int microsecond = 0);
    // Local fields with the given differential.
    LocalDateTime(int tzd, int year, int month, int day, int hour, int minute, int second, int millisecond,
                  int microsecond);
    // The UTC date and time, shown in the zone's local time.
    LocalDateTime(const DateTime& dateTime);
    // The UTC date and time, shown with the given differential.
    LocalDateTime(int tzd, const DateTime& dateTime);
    // As above when adjust is true; otherwise the fields of dateTime are
    // taken as local fields as they are.
    LocalDateTime(int tzd, const DateTime& dateTime, bool adjust);
    // A UTC Julian day, shown in the zone's local time.
    LocalDateTime(double julianDay);
    LocalDateTime(int tzd, double julianDay);
    LocalDateTime(const LocalDateTime& dateTime);
    ~LocalDateTime();

    LocalDateTime& operator=(const LocalDateTime& dateTime);
    // Takes the instant (UTC) unless it equals timestamp().
    LocalDateTime& operator=(const Timestamp& timestamp);
    LocalDateTime& operator=(double julianDay);
    LocalDateTime& assign(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);
    LocalDateTime& assign(int tzd, int year, int month, int day, int hour, int minute, int second,
                          int millisecond, int microsecond);
    LocalDateTime& assign(int tzd, double julianDay);
    void swap(LocalDateTime& dateTime);

    int year() const { return _dateTime.year(); }
    int month() const { return _dateTime.month(); }
    int week(int firstDayOfWeek = DateTime::MONDAY) const { return _dateTime.week(firstDayOfWeek); }
    int day() const { return _dateTime.day(); }
    int dayOfWeek() const { return _dateTime.dayOfWeek(); }
    int dayOfYear() const { return _dateTime.dayOfYear(); }
    int hour() const { return _dateTime.hour(); }
    int hourAMPM() const { return _dateTime.hourAMPM(); }
    bool isAM() const { return _dateTime.isAM(); }
    bool isPM() const { return _dateTime.isPM(); }
    int minute() const { return _dateTime.minute(); }
    int second() const { return _dateTime.second(); }
    int millisecond() const { return _dateTime.millisecond(); }
    int microsecond() const { return _dateTime.microsecond(); }
    double julianDay() const { return _dateTime.julianDay(); }
    int tzd() const { return _tzd; }

    // The date and time in UTC.
    DateTime utc() const;
    // The local fields read as if they were UTC, without removing tzd: for
    // 12:00 local time, 12:00 UTC of that day. Archive names rely on this
    // to print local digits.
    Timestamp timestamp() const { return _dateTime.timestamp(); }
    // The UTC instant in the UTC time base.
    DateTime::UtcTimeVal utcTime() const;

    // Compare the UTC instants, not the fields.
    bool operator==(const LocalDateTime& dateTime) const { return utcTime() == dateTime.utcTime(); }
    bool operator!=(const LocalDateTime& dateTime) const { return utcTime() != dateTime.utcTime(); }
    bool operator<(const LocalDateTime& dateTime) const { return utcTime() < dateTime.utcTime(); }
    bool operator<=(const LocalDateTime& dateTime) const { return utcTime() <= dateTime.utcTime(); }
    bool operator>(const LocalDateTime& dateTime) const { return utcTime() > dateTime.utcTime(); }
    bool operator>=(const LocalDateTime& dateTime) const { return utcTime() >= dateTime.utcTime(); }

    // The UTC instant moved by the span, with the differential determined
    // anew for the new instant (crossing a daylight saving change yields
    // the new differential).
    LocalDateTime operator+(const Timespan& span) const;
    LocalDateTime operator-(const Timespan& span) const;
    Timespan operator-(const LocalDateTime& dateTime) const;
    LocalDateTime& operator+=(const Timespan& span);
    LocalDateTime& operator-=(const Timespan& span);

protected:
    LocalDateTime(DateTime::UtcTimeVal utcTime, Timestamp::TimeDiff diff, int tzd);

    // The daylight saving share of the differential at the local fields, and
    // the instant they stand for.
    std::time_t dstOffset(int& dstOffset) const;

private:
    // Sets the differential from the zone: for the UTC instant held in the
    // fields and then applied to them (adjust), or for the local fields as
    // they are.
    void determineTzd(bool adjust);
    void adjustForTzd();

    DateTime _dateTime;
    int _tzd;
};

inline void swap(LocalDateTime& d1, LocalDateTime& d2)
{
    d1.swap(d2);
}

} // namespace Kivo

#endif
