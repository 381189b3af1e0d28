/*
 * Writes dates, times and time spans as text under %-patterns. The format overloads build a new
 * string by way of the append overloads, which add to a string the caller owns. Timestamps and
 * local date/times are first turned into a DateTime, so one switch decides what a date specifier
 * writes; time spans have a switch of their own, in which the same letter can mean something else.
 * Both switches run inside appendPattern. The offset tzd is in seconds and is printed, not
 * applied: the fields must already be in that zone.
 */
#include "kivo/datetimeformatter.h"

#include "kivo/datetimeformat.h"
#include "kivo/localdatetime.h"
#include "kivo/numberformatter.h"

namespace Kivo
{

namespace
{

// Walks a %-pattern: copies plain characters, hands each specifier to
// writeField, and drops a '%' that ends the pattern.
template <typename WriteField>
void appendPattern(std::string& str, const std::string& fmt, WriteField writeField)
{
    for (auto it = fmt.begin(); it != fmt.end(); ++it)
    {
        if (*it != '%')
        {
            str += *it;
        }
        else if (++it != fmt.end())
        {
            // A character that writeField refuses is written without its '%'. That is how "%%"
            // comes out as a single '%', since '%' is no specifier in either switch.
            if (!writeField(*it))
                str += *it;
        }
        else
        {
            // The iterator already stands at the end here, so the loop's own increment must not
            // run again.
            break;
        }
    }
}

// Writes the offset as a sign, two digits of hours and two of minutes. The sign is taken off
// before dividing so that neither part comes out negative: -12600 gives magnitude 12600, then 3
// hours and 1800 / 60 = 30 minutes, written "-03:30" or "-0330". Seconds beyond a whole minute are
// dropped.
void appendDifferential(std::string& str, int tzd, bool withColon)
{
    str += tzd < 0 ? '-' : '+';
    int magnitude = tzd < 0 ? -tzd : tzd;
    NumberFormatter::appendZeroPadded(str, magnitude / 3600, 2);
    if (withColon)
        str += ':';
    NumberFormatter::appendZeroPadded(str, (magnitude % 3600) / 60, 2);
}

} // namespace

std::string DateTimeFormatter::format(const Timestamp& timestamp, const std::string& fmt, int tzd)
{
    return format(DateTime(timestamp), fmt, tzd);
}

std::string DateTimeFormatter::format(const DateTime& dateTime, const std::string& fmt, int tzd)
{
    std::string result;
    // A starting capacity, not a limit: a longer result makes the string grow.
    result.reserve(64);
    append(result, dateTime, fmt, tzd);
    return result;
}

std::string DateTimeFormatter::format(const LocalDateTime& dateTime, const std::string& fmt)
{
    std::string result;
    result.reserve(64);
    append(result, dateTime, fmt);
    return result;
}

std::string DateTimeFormatter::format(const Timespan& timespan, const std::string& fmt)
{
    std::string result;
    result.reserve(32);
    append(result, timespan, fmt);
    return result;
}

void DateTimeFormatter::append(std::string& str, const Timestamp& timestamp, const std::string& fmt, int tzd)
{
    append(str, DateTime(timestamp), fmt, tzd);
}

// The other date overloads end up here. The fields are written as dateTime holds them; tzd affects
// just %z and %Z, so a caller who passes an offset must have shifted the time already.
void DateTimeFormatter::append(std::string& str, const DateTime& dateTime, const std::string& fmt, int tzd)
{
    appendPattern(str, fmt,
                  [&](char specifier)
                  {
                      switch (specifier)
                      {
                      case 'w':
                          str.append(DateTimeFormat::WEEKDAY_NAMES[dateTime.dayOfWeek()], 0, 3);
                          break;
                      case 'W':
                          str.append(DateTimeFormat::WEEKDAY_NAMES[dateTime.dayOfWeek()]);
                          break;
                      case 'b':
                          // Months count from 1 and the table from 0. Three letters are also the
                          // least that the parser accepts for a month name.
                          str.append(DateTimeFormat::MONTH_NAMES[dateTime.month() - 1], 0, 3);
                          break;
                      case 'B':
                          str.append(DateTimeFormat::MONTH_NAMES[dateTime.month() - 1]);
                          break;
                      case 'd':
                          NumberFormatter::appendZeroPadded(str, dateTime.day(), 2);
                          break;
                      case 'e':
                          NumberFormatter::append(str, dateTime.day());
                          break;
                      case 'f':
                          // The day goes through the width overload of append instead of
                          // appendZeroPadded; ASCTIME_FORMAT relies on this form.
                          NumberFormatter::append(str, dateTime.day(), 2);
                          break;
                      case 'm':
                          NumberFormatter::appendZeroPadded(str, dateTime.month(), 2);
                          break;
                      case 'n':
                          NumberFormatter::append(str, dateTime.month());
                          break;
                      case 'o':
                          NumberFormatter::append(str, dateTime.month(), 2);
                          break;
                      case 'y':
                          // The century is lost, and the parser puts it back by reading values
                          // below 69 as 20xx. So 2005 is written "05" and read as 2005, but 1950
                          // is written "50" and read as 2050.
                          NumberFormatter::appendZeroPadded(str, dateTime.year() % 100, 2);
                          break;
                      case 'Y':
                          NumberFormatter::appendZeroPadded(str, dateTime.year(), 4);
                          break;
                      case 'H':
                          NumberFormatter::appendZeroPadded(str, dateTime.hour(), 2);
                          break;
                      case 'h':
                          // The half of the day is lost unless the pattern also has %a or %A. For
                          // parsing, that specifier must follow the hour, because parseAMPM
                          // adjusts the hour read so far.
                          NumberFormatter::appendZeroPadded(str, dateTime.hourAMPM(), 2);
                          break;
                      case 'a':
                          str.append(dateTime.isAM() ? "am" : "pm");
                          break;
                      case 'A':
                          str.append(dateTime.isAM() ? "AM" : "PM");
                          break;
                      case 'M':
                          NumberFormatter::appendZeroPadded(str, dateTime.minute(), 2);
                          break;
                      case 'S':
                          NumberFormatter::appendZeroPadded(str, dateTime.second(), 2);
                          break;
                      case 's':
                          NumberFormatter::appendZeroPadded(str, dateTime.second(), 2);
                          str += '.';
                          // Milliseconds and microseconds are separate three-digit parts, joined
                          // here into six digits. With 5 seconds, 7 ms and 45 us the sum is 7045,
                          // and the text is "05.007045"; the zero padding keeps the 7 in its
                          // decimal place.
                          NumberFormatter::appendZeroPadded(
                              str, dateTime.millisecond() * 1000 + dateTime.microsecond(), 6);
                          break;
                      case 'i':
                          NumberFormatter::appendZeroPadded(str, dateTime.millisecond(), 3);
                          break;
                      case 'c':
                          // Tenths of a second, cut off and not rounded: 987 ms gives 9.
                          NumberFormatter::append(str, dateTime.millisecond() / 100);
                          break;
                      case 'F':
                          NumberFormatter::appendZeroPadded(
                              str, dateTime.millisecond() * 1000 + dateTime.microsecond(), 6);
                          break;
                      case 'z':
                          tzdISO(str, tzd);
                          break;
                      case 'Z':
                          tzdRFC(str, tzd);
                          break;
                      default:
                          // This includes 'r', which the parser understands as a year of any
                          // length but which is written here as a plain "r".
                          return false;
                      }
                      return true;
                  });
}

void DateTimeFormatter::append(std::string& str, const LocalDateTime& dateTime, const std::string& fmt)
{
    // Starts from the UTC time, moves it by the value's own offset and passes that same offset on,
    // so the clock fields and the printed zone agree.
    DateTime local = dateTime.utc();
    local.makeLocal(dateTime.tzd());
    append(str, local, fmt, dateTime.tzd());
}

// Capital H, M and S write what is left over from the next larger unit, in two digits, while the
// small letters write the whole span in that unit. A span of 90061 seconds gives "1 01:01:01"
// under "%d %H:%M:%S", but 25 for %h, 1501 for %m and 90061 for %s. Here %m means minutes, not
// months.
void DateTimeFormatter::append(std::string& str, const Timespan& timespan, const std::string& fmt)
{
    appendPattern(str, fmt,
                  [&](char specifier)
                  {
                      switch (specifier)
                      {
                      case 'd':
                          NumberFormatter::append(str, timespan.days());
                          break;
                      case 'H':
                          NumberFormatter::appendZeroPadded(str, timespan.hours(), 2);
                          break;
                      case 'h':
                          NumberFormatter::append(str, timespan.totalHours());
                          break;
                      case 'M':
                          NumberFormatter::appendZeroPadded(str, timespan.minutes(), 2);
                          break;
                      case 'm':
                          NumberFormatter::append(str, timespan.totalMinutes());
                          break;
                      case 'S':
                          NumberFormatter::appendZeroPadded(str, timespan.seconds(), 2);
                          break;
                      case 's':
                          NumberFormatter::append(str, timespan.totalSeconds());
                          break;
                      case 'i':
                          NumberFormatter::appendZeroPadded(str, timespan.milliseconds(), 3);
                          break;
                      case 'c':
                          NumberFormatter::append(str, timespan.milliseconds() / 100);
                          break;
                      case 'F':
                          NumberFormatter::appendZeroPadded(
                              str, timespan.milliseconds() * 1000 + timespan.microseconds(), 6);
                          break;
                      default:
                          return false;
                      }
                      return true;
                  });
}

std::string DateTimeFormatter::tzdISO(int tzd)
{
    std::string result;
    tzdISO(result, tzd);
    return result;
}

std::string DateTimeFormatter::tzdRFC(int tzd)
{
    std::string result;
    tzdRFC(result, tzd);
    return result;
}

// UTC becomes the letter 'Z'; another offset gets a colon, as in "+05:30" for 19800. The parser
// reads offsets with or without the colon.
void DateTimeFormatter::tzdISO(std::string& str, int tzd)
{
    if (tzd == UTC)
        str += 'Z';
    else
        appendDifferential(str, tzd, true);
}

// Differs from tzdISO in writing "GMT" for UTC and in leaving out the colon, as in "+0530" for
// 19800.
void DateTimeFormatter::tzdRFC(std::string& str, int tzd)
{
    if (tzd == UTC)
        str += "GMT";
    else
        appendDifferential(str, tzd, false);
}

} // namespace Kivo
