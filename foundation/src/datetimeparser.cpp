#include "kivo/datetimeparser.h"

#include "kivo/ascii.h"
#include "kivo/datetimeformat.h"
#include "kivo/exception.h"

namespace Kivo
{

namespace
{

using Iterator = std::string::const_iterator;

// A run of digits longer than any field saturates here instead of
// overflowing; the value is then out of range for every field.
const int SATURATED = 100000000;
// The largest time-zone differential, in minutes: a full day.
const int MAX_TZD_MINUTES = 24 * 60;

void skipToDigit(Iterator& it, const Iterator& end)
{
    while (it != end && !Ascii::isDigit(*it))
        ++it;
}

// Reads at most maxDigits digits into value; returns how many it read.
int readDigits(Iterator& it, const Iterator& end, int maxDigits, int& value)
{
    int count = 0;
    while (count < maxDigits && it != end && Ascii::isDigit(*it))
    {
        int digit = *it++ - '0';
        value = value < SATURATED ? value * 10 + digit : SATURATED;
        ++count;
    }
    return count;
}

// Multiplies a field that a repeated specifier may already have filled, with
// the same saturation as readDigits, so the range check can refuse it.
void scale(int& value, int factor)
{
    value = value < SATURATED / factor ? value * factor : SATURATED;
}

// Reads a fraction of a second into millisecond and microsecond, each
// scaled as if written with all three of its digits.
void readFraction(Iterator& it, const Iterator& end, int& millisecond, int& microsecond)
{
    for (int* value : {&millisecond, &microsecond})
    {
        for (int count = readDigits(it, end, 3, *value); count < 3; ++count)
            scale(*value, 10);
    }
    while (it != end && Ascii::isDigit(*it))
        ++it;
}

// Passes over white space and punctuation, then collects the letters of a
// name: the first in upper case, the rest in lower case.
std::string readName(Iterator& it, const Iterator& end)
{
    while (it != end && (Ascii::isSpace(*it) || Ascii::isPunct(*it)))
        ++it;
    std::string name;
    while (it != end && Ascii::isAlpha(*it))
    {
        char ch = *it++;
        name += char(name.empty() ? Ascii::toUpper(ch) : Ascii::toLower(ch));
    }
    return name;
}

// The 0-based index of the first name that begins with the text.
template <std::size_t N>
int matchName(Iterator& it, const Iterator& end, const std::string (&names)[N], const char* tooShortMessage,
              const char* invalidMessage)
{
    std::string name = readName(it, end);
    if (name.size() < 3)
        throw SyntaxException(tooShortMessage, name);
    for (std::size_t i = 0; i < N; ++i)
    {
        if (names[i].compare(0, name.size(), name) == 0)
            return int(i);
    }
    throw SyntaxException(invalidMessage, name);
}

int twoDigitYear(int year)
{
    return year + (year < 69 ? 2000 : 1900);
}

struct ZoneDesignator
{
    const char* designator;
    int offset;
};

const ZoneDesignator ZONES[] = {
    {"Z", 0},        {"UT", 0},        {"GMT", 0},       {"BST", 3600},   {"IST", 3600},   {"WET", 0},
    {"WEST", 3600},  {"CET", 3600},    {"CEST", 7200},   {"EET", 7200},   {"EEST", 10800}, {"MSK", 10800},
    {"MSD", 14400},  {"NST", -12600},  {"NDT", -9000},   {"AST", -14400}, {"ADT", -10800}, {"EST", -18000},
    {"EDT", -14400}, {"CST", -21600},  {"CDT", -18000},  {"MST", -25200}, {"MDT", -21600}, {"PST", -28800},
    {"PDT", -25200}, {"AKST", -32400}, {"AKDT", -28800}, {"HST", -36000}, {"AEST", 36000}, {"AEDT", 39600},
    {"ACST", 34200}, {"ACDT", 37800},  {"AWST", 28800},  {"AWDT", 32400},
};

} // namespace

void DateTimeParser::parse(const std::string& fmt, const std::string& str, DateTime& dateTime, int& tzd)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, microsecond = 0;
    int differential = 0;

    // Pattern characters other than specifiers consume no input: the field
    // readers skip the separators. Input left over is ignored, and a pattern
    // left over when the input ends is too (so a date alone parses under a
    // date-and-time pattern).
    Iterator it = str.begin();
    const Iterator end = str.end();
    Iterator itf = fmt.begin();
    const Iterator endf = fmt.end();
    while (itf != endf && it != end)
    {
        if (*itf != '%')
        {
            ++itf;
            continue;
        }
        if (++itf == endf)
            break;
        switch (*itf)
        {
        case 'w':
        case 'W':
            while (it != end && Ascii::isSpace(*it))
                ++it;
            while (it != end && Ascii::isAlpha(*it))
                ++it;
            break;
        case 'b':
        case 'B':
            month = parseMonth(it, end);
            break;
        case 'd':
        case 'e':
        case 'f':
            skipToDigit(it, end);
            readDigits(it, end, 2, day);
            break;
        case 'm':
        case 'n':
        case 'o':
            skipToDigit(it, end);
            readDigits(it, end, 2, month);
            break;
        case 'y':
            skipToDigit(it, end);
            readDigits(it, end, 2, year);
            year = twoDigitYear(year);
            break;
        case 'Y':
            skipToDigit(it, end);
            readDigits(it, end, 4, year);
            break;
        case 'r':
            skipToDigit(it, end);
            readDigits(it, end, SATURATED, year);
            if (year < 1000)
                year = twoDigitYear(year);
            break;
        case 'H':
        case 'h':
            skipToDigit(it, end);
            readDigits(it, end, 2, hour);
            break;
        case 'a':
        case 'A':
            hour = parseAMPM(it, end, hour);
            break;
        case 'M':
            skipToDigit(it, end);
            readDigits(it, end, 2, minute);
            break;
        case 'S':
            skipToDigit(it, end);
            readDigits(it, end, 2, second);
            break;
        case 's':
            skipToDigit(it, end);
            readDigits(it, end, 2, second);
            if (it != end && (*it == '.' || *it == ','))
            {
                ++it;
                readFraction(it, end, millisecond, microsecond);
            }
            break;
        case 'i':
            skipToDigit(it, end);
            readDigits(it, end, 3, millisecond);
            break;
        case 'c':
            skipToDigit(it, end);
            readDigits(it, end, 1, millisecond);
            scale(millisecond, 100);
            break;
        case 'F':
            skipToDigit(it, end);
            readFraction(it, end, millisecond, microsecond);
            break;
        case 'z':
        case 'Z':
            differential = parseTZD(it, end);
            break;
        default:
            break;
        }
        ++itf;
    }
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    if (!DateTime::isValid(year, month, day, hour, minute, second, millisecond, microsecond))
        throw SyntaxException("date/time component out of range");
    dateTime.assign(year, month, day, hour, minute, second, millisecond, microsecond);
    tzd = differential;
}

DateTime DateTimeParser::parse(const std::string& fmt, const std::string& str, int& tzd)
{
    DateTime result;
    parse(fmt, str, result, tzd);
    return result;
}

bool DateTimeParser::tryParse(const std::string& fmt, const std::string& str, DateTime& dateTime, int& tzd)
{
    try
    {
        parse(fmt, str, dateTime, tzd);
        return true;
    }
    catch (const Exception&)
    {
        return false;
    }
}

void DateTimeParser::parse(const std::string& str, DateTime& dateTime, int& tzd)
{
    if (!tryParse(str, dateTime, tzd))
        throw SyntaxException("Unsupported or invalid date/time format");
}

DateTime DateTimeParser::parse(const std::string& str, int& tzd)
{
    DateTime result;
    parse(str, result, tzd);
    return result;
}

bool DateTimeParser::tryParse(const std::string& str, DateTime& dateTime, int& tzd)
{
    if (str.length() < 4)
        return false;

    if (str[3] == ',')
        return tryParse("%w, %e %b %r %H:%M:%S %Z", str, dateTime, tzd);
    if (str[3] == ' ')
        return tryParse(DateTimeFormat::ASCTIME_FORMAT, str, dateTime, tzd);
    if (str.find(',') < 10)
        return tryParse("%W, %e %b %r %H:%M:%S %Z", str, dateTime, tzd);
    if (Ascii::isDigit(str[0]))
    {
        if (str.find(' ') != std::string::npos || str.length() == 10)
            return tryParse(DateTimeFormat::SORTABLE_FORMAT, str, dateTime, tzd);
        if (str.find('.') != std::string::npos || str.find(',') != std::string::npos)
            return tryParse(DateTimeFormat::ISO8601_FRAC_FORMAT, str, dateTime, tzd);
        return tryParse(DateTimeFormat::ISO8601_FORMAT, str, dateTime, tzd);
    }
    return false;
}

int DateTimeParser::parseMonth(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    return matchName(it, end, DateTimeFormat::MONTH_NAMES,
                     "Month name must be at least three characters long", "Not a valid month name") +
           1;
}

int DateTimeParser::parseDayOfWeek(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    return matchName(it, end, DateTimeFormat::WEEKDAY_NAMES,
                     "Weekday name must be at least three characters long", "Not a valid weekday name");
}

int DateTimeParser::parseTZD(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    int tzd = 0;
    while (it != end && Ascii::isSpace(*it))
        ++it;
    if (it == end)
        return tzd;

    if (Ascii::isAlpha(*it))
    {
        std::string designator(1, *it++);
        while (designator.size() < 4 && it != end && Ascii::isAlpha(*it))
            designator += *it++;
        for (const ZoneDesignator& zone : ZONES)
        {
            if (designator == zone.designator)
            {
                tzd = zone.offset;
                break;
            }
        }
        // A name is the whole zone: "EST-23" would add up to a differential
        // no zone has, which the formatter writes and no parse reads back.
        if (it != end && (*it == '+' || *it == '-'))
            throw SyntaxException("zone name followed by a differential", designator);
        return tzd;
    }
    if (it != end && (*it == '+' || *it == '-'))
    {
        int sign = *it++ == '+' ? 1 : -1;
        int hours = 0, minutes = 0;
        readDigits(it, end, 2, hours);
        if (it != end && *it == ':')
            ++it;
        readDigits(it, end, 2, minutes);
        // No zone lies more than a day from UTC, and an hour has 60
        // minutes: "-9999" is no differential, not one four days off.
        if (minutes > 59 || hours * 60 + minutes > MAX_TZD_MINUTES)
            throw SyntaxException("date/time component out of range");
        tzd += sign * (hours * 3600 + minutes * 60);
    }
    return tzd;
}

int DateTimeParser::parseAMPM(std::string::const_iterator& it, const std::string::const_iterator& end,
                              int hour)
{
    while (it != end && (Ascii::isSpace(*it) || Ascii::isPunct(*it)))
        ++it;
    std::string designator;
    while (it != end && Ascii::isAlpha(*it))
        designator += char(Ascii::toUpper(*it++));
    if (designator == "AM")
        return hour == 12 ? 0 : hour;
    if (designator == "PM")
        return hour < 12 ? hour + 12 : hour;
    throw SyntaxException("Not a valid AM/PM designator", designator);
}

} // namespace Kivo
