#include "kivo/datetime.h"

#include "kivo/bugcheck.h"

#include <algorithm>
#include <cmath>

namespace Kivo
{

namespace
{

// 100-nanosecond intervals per day and per microsecond.
const Int64 UTC_UNITS_PER_DAY = 864000000000LL;

// Julian day of 1582-10-15 00:00:00, the zero of the UTC time base.
const double JULIAN_DAY_OF_UTC_EPOCH = 2299160.5;

// Day offsets of the months in a year that begins in March, indexed by
// month 3..14 (March to February).
const double MONTH_OFFSETS[] = {0, 0, 0, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337};

const int DAYS_OF_MONTH[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Division rounding toward minus infinity, so instants before the zero of
// the time base still fall on the right day.
Int64 floorDiv(Int64 a, Int64 b)
{
    Int64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

DateTime::DateTime()
{
    Timestamp now;
    _utcTime = now.utcTime();
    computeFields();
}

DateTime::DateTime(const Timestamp& timestamp) : _utcTime(timestamp.utcTime())
{
    computeFields();
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   int microsecond)
    : _utcTime(0), _year(Int16(year)), _month(Int16(month)), _day(Int16(day)), _hour(Int16(hour)),
      _minute(Int16(minute)), _second(Int16(second)), _millisecond(Int16(millisecond)),
      _microsecond(Int16(microsecond))
{
    assign(year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime::DateTime(double julianDay) : _utcTime(toUtcTime(julianDay))
{
    computeDate(julianDay);
}

DateTime::DateTime(UtcTimeVal utcTime, TimeDiff diff) : _utcTime(utcTime + diff * 10)
{
    computeFields();
}

DateTime::DateTime(const DateTime& dateTime) = default;

DateTime::~DateTime() = default;

DateTime& DateTime::operator=(const DateTime& dateTime) = default;

DateTime& DateTime::operator=(const Timestamp& timestamp)
{
    _utcTime = timestamp.utcTime();
    computeFields();
    return *this;
}

DateTime& DateTime::operator=(double julianDay)
{
    _utcTime = toUtcTime(julianDay);
    computeDate(julianDay);
    return *this;
}

DateTime& DateTime::assign(int year, int month, int day, int hour, int minute, int second, int millisecond,
                           int microsecond)
{
    KIVO_ASSERT(year >= 0 && year <= 9999);
    KIVO_ASSERT(month >= 1 && month <= 12);
    KIVO_ASSERT(day >= 1 && day <= daysOfMonth(year, month));
    KIVO_ASSERT(hour >= 0 && hour <= 23);
    KIVO_ASSERT(minute >= 0 && minute <= 59);
    KIVO_ASSERT(second >= 0 && second <= 59);
    KIVO_ASSERT(millisecond >= 0 && millisecond <= 999);
    KIVO_ASSERT(microsecond >= 0 && microsecond <= 999);

    // Only the midnight of the date passes through the Julian day (where it
    // is exact); the time of day is added in integers.
    _utcTime =
        toUtcTime(toJulianDay(year, month, day)) +
        10 * (Int64(hour) * Timespan::HOURS + Int64(minute) * Timespan::MINUTES +
              Int64(second) * Timespan::SECONDS + Int64(millisecond) * Timespan::MILLISECONDS + microsecond);
    _year = Int16(year);
    _month = Int16(month);
    _day = Int16(day);
    _hour = Int16(hour);
    _minute = Int16(minute);
    _second = Int16(second);
    _millisecond = Int16(millisecond);
    _microsecond = Int16(microsecond);
    return *this;
}

void DateTime::swap(DateTime& dateTime)
{
    std::swap(_utcTime, dateTime._utcTime);
    std::swap(_year, dateTime._year);
    std::swap(_month, dateTime._month);
    std::swap(_day, dateTime._day);
    std::swap(_hour, dateTime._hour);
    std::swap(_minute, dateTime._minute);
    std::swap(_second, dateTime._second);
    std::swap(_millisecond, dateTime._millisecond);
    std::swap(_microsecond, dateTime._microsecond);
}

int DateTime::dayOfWeek() const
{
    // From the whole days of the date alone: the fraction of the Julian day
    // of an instant late in a day rounds up to the next day in a double.
    // 1582-10-15, the zero of the time base, was a Friday.
    Int64 days = floorDiv(toUtcTime(toJulianDay(_year, _month, _day)), UTC_UNITS_PER_DAY);
    return int(((days + FRIDAY) % 7 + 7) % 7);
}

int DateTime::dayOfYear() const
{
    int doy = 0;
    for (int month = 1; month < _month; ++month)
        doy += daysOfMonth(_year, month);
    return doy + _day;
}

int DateTime::week(int firstDayOfWeek) const
{
    KIVO_ASSERT(firstDayOfWeek >= 0 && firstDayOfWeek <= 6);

    int baseDay = 1;
    while (DateTime(_year, 1, baseDay).dayOfWeek() != firstDayOfWeek)
        ++baseDay;

    // A first partial week of four or more days counts as week 1.
    int offset = baseDay > 4 ? 1 : 0;
    int doy = dayOfYear();
    if (doy < baseDay)
        return offset;
    return (doy - baseDay) / 7 + 1 + offset;
}

int DateTime::hourAMPM() const
{
    if (_hour < 1)
        return 12;
    if (_hour > 12)
        return _hour - 12;
    return _hour;
}

DateTime DateTime::operator+(const Timespan& span) const
{
    return DateTime(_utcTime, span.totalMicroseconds());
}

DateTime DateTime::operator-(const Timespan& span) const
{
    return DateTime(_utcTime, -span.totalMicroseconds());
}

Timespan DateTime::operator-(const DateTime& dateTime) const
{
    return Timespan((_utcTime - dateTime._utcTime) / 10);
}

DateTime& DateTime::operator+=(const Timespan& span)
{
    _utcTime += span.totalMicroseconds() * 10;
    computeFields();
    return *this;
}

DateTime& DateTime::operator-=(const Timespan& span)
{
    _utcTime -= span.totalMicroseconds() * 10;
    computeFields();
    return *this;
}

void DateTime::makeUTC(int tzd)
{
    operator-=(Timespan(Int64(tzd) * Timespan::SECONDS));
}

void DateTime::makeLocal(int tzd)
{
    operator+=(Timespan(Int64(tzd) * Timespan::SECONDS));
}

bool DateTime::isLeapYear(int year)
{
    return (year % 4) == 0 && ((year % 100) != 0 || (year % 400) == 0);
}

int DateTime::daysOfMonth(int year, int month)
{
    KIVO_ASSERT(month >= 1 && month <= 12);
    if (month == 2 && isLeapYear(year))
        return 29;
    return DAYS_OF_MONTH[month];
}

bool DateTime::isValid(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond)
{
    return (year >= 0 && year <= 9999) && (month >= 1 && month <= 12) &&
           (day >= 1 && day <= daysOfMonth(year, month)) && (hour >= 0 && hour <= 23) &&
           (minute >= 0 && minute <= 59) && (second >= 0 && second <= 59) &&
           (millisecond >= 0 && millisecond <= 999) && (microsecond >= 0 && microsecond <= 999);
}

double DateTime::toJulianDay(UtcTimeVal utcTime)
{
    return double(utcTime) / double(UTC_UNITS_PER_DAY) + JULIAN_DAY_OF_UTC_EPOCH;
}

double DateTime::toJulianDay(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             int microsecond)
{
    double dayFraction =
        day + ((((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond) * 1000.0 + microsecond) /
                  86400000000.0;
    if (month < 3)
    {
        month += 12;
        --year;
    }
    double y = year;
    return MONTH_OFFSETS[month] + dayFraction + 365 * y + std::floor(y / 4) - std::floor(y / 100) +
           std::floor(y / 400) + 1721118.5;
}

DateTime::UtcTimeVal DateTime::toUtcTime(double julianDay)
{
    return UtcTimeVal((julianDay - JULIAN_DAY_OF_UTC_EPOCH) * double(UTC_UNITS_PER_DAY));
}

void DateTime::computeFields()
{
    // The midnight of the instant's day is a whole number plus one half as a
    // Julian day, which a double holds exactly.
    Int64 days = floorDiv(_utcTime, UTC_UNITS_PER_DAY);
    computeDate(double(days) + JULIAN_DAY_OF_UTC_EPOCH);
    computeTimeOfDay();
}

void DateTime::computeDate(double julianDay)
{
    double z = std::floor(julianDay - 1721118.5);
    double r = (julianDay - 1721118.5) - z;
    double g = z - 0.25;
    double a = std::floor(g / 36524.25);
    double b = a - std::floor(a / 4);
    double year = std::floor((b + g) / 365.25);
    double c = b + z - std::floor(year * 365.25);
    double month = std::floor((5 * c + 456) / 153);
    double dayOfMonth = c - std::floor((month * 153 - 457) / 5) + r;
    _year = Int16(year);
    _month = Int16(month);
    _day = Int16(dayOfMonth);
    if (_month > 12)
    {
        ++_year;
        _month -= 12;
    }
    r *= 24;
    _hour = Int16(std::floor(r));
    r -= std::floor(r);
    r *= 60;
    _minute = Int16(std::floor(r));
    r -= std::floor(r);
    r *= 60;
    _second = Int16(std::floor(r));
    r -= std::floor(r);
    r *= 1000;
    _millisecond = Int16(std::floor(r));
    r -= std::floor(r);
    r *= 1000;
    _microsecond = Int16(r + 0.5);

    normalize();

    KIVO_ASSERT(_month >= 1 && _month <= 12);
    KIVO_ASSERT(_day >= 1 && _day <= daysOfMonth(_year, _month));
    KIVO_ASSERT(_hour >= 0 && _hour <= 23);
    KIVO_ASSERT(_minute >= 0 && _minute <= 59);
    KIVO_ASSERT(_second >= 0 && _second <= 59);
    KIVO_ASSERT(_millisecond >= 0 && _millisecond <= 999);
    KIVO_ASSERT(_microsecond >= 0 && _microsecond <= 999);
}

void DateTime::computeTimeOfDay()
{
    // Time of day from the exact remainder of the day, counted forward from
    // midnight also for instants before the zero of the time base.
    Int64 dayUnits = _utcTime - floorDiv(_utcTime, UTC_UNITS_PER_DAY) * UTC_UNITS_PER_DAY;
    Timespan span(dayUnits / 10);
    _hour = Int16(span.hours());
    _minute = Int16(span.minutes());
    _second = Int16(span.seconds());
    _millisecond = Int16(span.milliseconds());
    _microsecond = Int16(span.microseconds());
}

namespace
{

// Carries the excess of lower over limit into higher.
void carry(Int16& lower, Int16& higher, int limit)
{
    if (lower >= limit)
    {
        higher = Int16(higher + lower / limit);
        lower = Int16(lower % limit);
    }
}

} // namespace

void DateTime::normalize()
{
    // Rounding the microsecond of a Julian day can give 1000.
    carry(_microsecond, _millisecond, 1000);
    carry(_millisecond, _second, 1000);
    carry(_second, _minute, 60);
    carry(_minute, _hour, 60);
    carry(_hour, _day, 24);

    if (_day > daysOfMonth(_year, _month))
    {
        _day = Int16(_day - daysOfMonth(_year, _month));
        if (++_month > 12)
        {
            _month = 1;
            ++_year;
        }
    }
}

} // namespace Kivo
