#ifndef KIVO_DATETIMEPARSER_H
#define KIVO_DATETIMEPARSER_H

#include "kivo/datetime.h"

#include <string>

namespace Kivo
{

// Reads a date, a time and a time-zone differential from text, under an
// explicit %-pattern (the specifiers of DateTimeFormatter, and %r for a
// year of two or four digits) or by recognising one of the standard forms
// of DateTimeFormat. Lenient: numbers are found by skipping what precedes
// them, names match by prefix, and zone names it does not know count as
// UTC; impossible values and unreadable names fail with SyntaxException.
//
// The differential is returned in seconds east of UTC; the DateTime holds
// the fields as written (DateTime::makeUTC(tzd) converts them to UTC). A
// failed parse leaves both outputs unchanged.
class DateTimeParser
{
public:
    static void parse(const std::string& fmt, const std::string& str, DateTime& dateTime, int& tzd);
    static DateTime parse(const std::string& fmt, const std::string& str, int& tzd);
    // False where parse would throw a Kivo::Exception.
    static bool tryParse(const std::string& fmt, const std::string& str, DateTime& dateTime, int& tzd);

    // Recognises the form first; throws SyntaxException "Unsupported or
    // invalid date/time format" when no form fits or the text does not
    // parse.
    static void parse(const std::string& str, DateTime& dateTime, int& tzd);
    static DateTime parse(const std::string& str, int& tzd);
    static bool tryParse(const std::string& str, DateTime& dateTime, int& tzd);

    // A month name or a prefix of at least three letters; returns 1..12.
    static int parseMonth(std::string::const_iterator& it, const std::string::const_iterator& end);
    // A weekday name or a prefix of at least three letters; returns 0..6.
    static int parseDayOfWeek(std::string::const_iterator& it, const std::string::const_iterator& end);
    // A zone designator and/or a signed hh[:]mm offset. Throws
    // SyntaxException for minutes above 59 or an offset beyond 24 hours.
    static int parseTZD(std::string::const_iterator& it, const std::string::const_iterator& end);
    // AM or PM; returns hour on the 24-hour clock.
    static int parseAMPM(std::string::const_iterator& it, const std::string::const_iterator& end, int hour);
};

} // namespace Kivo

#endif
