#ifndef KIVO_DATETIME_H
#define KIVO_DATETIME_H

#include "kivo/foundation.h"
#include "kivo/timespan.h"
#include "kivo/timestamp.h"

namespace Kivo
{

// A calendar date and time of day in the proleptic Gregorian calendar, in
// UTC. Keeps the instant in the UTC time base (100 ns since 1582-10-15) and
// beside it the broken-down fields, so field access is free and arithmetic
// on the instant is exact. Months run 1..12, days of the week 0 (Sunday)
// to 6 (Saturday).
class DateTime
{
public:
    using UtcTimeVal = Timestamp::UtcTimeVal;
    using TimeDiff = Timestamp::TimeDiff;

    enum Months
    {
        JANUARY = 1,
        FEBRUARY,
        MARCH,
        APRIL,
        MAY,
        JUNE,
        JULY,
        AUGUST,
        SEPTEMBER,
        OCTOBER,
        NOVEMBER,
        DECEMBER
    };

    enum DaysOfWeek
    {
        SUNDAY = 0,
        MONDAY,
        TUESDAY,
        WEDNESDAY,
        THURSDAY,
        FRIDAY,
        SATURDAY
    };

    // The current date and time.
    DateTime();
    DateTime(const Timestamp& timestamp);
    // Asserts that every field is in range (see isValid).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             int microsecond = 0);
    // The fields come from the Julian day alone, time of day included.
    DateTime(double julianDay);
    // The instant utcTime shifted by diff microseconds.
    DateTime(UtcTimeVal utcTime, TimeDiff diff);
    DateTime(const DateTime& dateTime);
    ~DateTime();

    DateTime& operator=(const DateTime& dateTime);
    DateTime& operator=(const Timestamp& timestamp);
    DateTime& operator=(double julianDay);
    // Checks the fields first, then sets them; returns this object.
    DateTime& assign(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                     int millisecond = 0, int microsecond = 0);
    void swap(DateTime& dateTime);

    int year() const { return _year; }
    int month() const { return _month; }
    // Week number of the year; days before the first firstDayOfWeek of
    // January are in week 0, or 1 when that partial week has four or more
    // days.
    int week(int firstDayOfWeek = MONDAY) const;
    int day() const { return _day; }
    int dayOfWeek() const;
    // 1 for 1 January.
    int dayOfYear() const;
    int hour() const { return _hour; }
    // 12 for midnight and noon, 1..11 otherwise.
    int hourAMPM() const;
    bool isAM() const { return _hour < 12; }
    bool isPM() const { return _hour >= 12; }
    int minute() const { return _minute; }
    int second() const { return _second; }
    int millisecond() const { return _millisecond; }
    int microsecond() const { return _microsecond; }
    double julianDay() const { return toJulianDay(_utcTime); }
    Timestamp timestamp() const { return Timestamp::fromUtcTime(_utcTime); }
    UtcTimeVal utcTime() const { return _utcTime; }

    bool operator==(const DateTime& dateTime) const { return _utcTime == dateTime._utcTime; }
    bool operator!=(const DateTime& dateTime) const { return _utcTime != dateTime._utcTime; }
    bool operator<(const DateTime& dateTime) const { return _utcTime < dateTime._utcTime; }
    bool operator<=(const DateTime& dateTime) const { return _utcTime <= dateTime._utcTime; }
    bool operator>(const DateTime& dateTime) const { return _utcTime > dateTime._utcTime; }
    bool operator>=(const DateTime& dateTime) const { return _utcTime >= dateTime._utcTime; }

    DateTime operator+(const Timespan& span) const;
    DateTime operator-(const Timespan& span) const;
    Timespan operator-(const DateTime& dateTime) const;
    DateTime& operator+=(const Timespan& span);
    DateTime& operator-=(const Timespan& span);

    // Turns a local date and time with differential tzd (seconds east of
    // UTC) into UTC.
    void makeUTC(int tzd);
    // Turns UTC into the local date and time of differential tzd.
    void makeLocal(int tzd);

    static bool isLeapYear(int year);
    // Asserts a month in 1..12.
    static int daysOfMonth(int year, int month);
    // Whether the fields form a date and time; never asserts.
    static bool isValid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);

    static double toJulianDay(UtcTimeVal utcTime);
    static double toJulianDay(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0, int microsecond = 0);
    static UtcTimeVal toUtcTime(double julianDay);

private:
    // Sets the fields from the stored instant: the date from the whole days
    // of the instant (exact, so an instant just before midnight never rolls
    // over to the next date), the time of day from its remainder.
    void computeFields();
    // Sets the date fields, and the time of day from the fraction, from a
    // Julian day.
    void computeDate(double julianDay);
    void computeTimeOfDay();
    void normalize();

    UtcTimeVal _utcTime;
    Int16 _year;
    Int16 _month;
    Int16 _day;
    Int16 _hour;
    Int16 _minute;
    Int16 _second;
    Int16 _millisecond;
    Int16 _microsecond;
};

inline void swap(DateTime& d1, DateTime& d2)
{
    d1.swap(d2);
}

} // namespace Kivo

#endif
