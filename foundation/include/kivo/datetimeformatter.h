#ifndef KIVO_DATETIMEFORMATTER_H
#define KIVO_DATETIMEFORMATTER_H

#include "kivo/datetime.h"

#include <string>

namespace Kivo
{

class LocalDateTime;

// Writes dates, times and time spans as text under a pattern of
// %-specifiers (see DateTimeFormat for the standard ones). All text is ASCII
// and English; nothing depends on the locale.
//
// Date and time specifiers:
//   %w abbreviated weekday (Mon)       %W full weekday (Monday)
//   %b abbreviated month (Jan)         %B full month (January)
//   %d day, 2 digits                   %e day, plain      %f day, padded with a blank
//   %m month, 2 digits                 %n month, plain    %o month, padded with a blank
//   %y year modulo 100, 2 digits       %Y year, 4 digits
//   %H hour 00..23                     %h hour 01..12     %a am/pm   %A AM/PM
//   %M minute                          %S second          %s second and six fraction digits
//   %i millisecond, 3 digits           %c tenths of a second        %F fraction, 6 digits
//   %z ISO 8601 differential (Z, +01:00)   %Z RFC 822 differential (GMT, +0100)
// Any other character after '%' is written as itself ("%%" writes "%").
//
// Time span specifiers: %d days, %H hours, %h total hours, %M minutes,
// %m total minutes, %S seconds, %s total seconds, %i milliseconds, %c tenths
// of a second, %F fraction in microseconds, 6 digits.
class DateTimeFormatter
{
public:
    // The differential that means "no differential: the value is in UTC".
    enum
    {
        UTC = 0xFFFF
    };

    // tzd (seconds east of UTC, or UTC) is used only by %z and %Z.
    static std::string format(const Timestamp& timestamp, const std::string& fmt, int tzd = UTC);
    static std::string format(const DateTime& dateTime, const std::string& fmt, int tzd = UTC);
    // The local fields with the object's own differential.
    static std::string format(const LocalDateTime& dateTime, const std::string& fmt);
    static std::string format(const Timespan& timespan, const std::string& fmt = "%dd %H:%M:%S.%i");

    static void append(std::string& str, const Timestamp& timestamp, const std::string& fmt, int tzd = UTC);
    static void append(std::string& str, const DateTime& dateTime, const std::string& fmt, int tzd = UTC);
    static void append(std::string& str, const LocalDateTime& dateTime, const std::string& fmt);
    static void append(std::string& str, const Timespan& timespan,
                       const std::string& fmt = "%dd %H:%M:%S.%i");

    // "Z" for UTC, else +hh:mm or -hh:mm.
    static std::string tzdISO(int tzd);
    // "GMT" for UTC, else +hhmm or -hhmm.
    static std::string tzdRFC(int tzd);
    static void tzdISO(std::string& str, int tzd);
    static void tzdRFC(std::string& str, int tzd);
};

} // namespace Kivo

#endif
