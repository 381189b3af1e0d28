#ifndef KIVO_DROVIK_SCHEMATEXT_H
#define KIVO_DROVIK_SCHEMATEXT_H

#include "kivo/datetime.h"
#include "kivo/foundation.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// The lexical forms of the XML Schema simple types (XML Schema Part 2) that
// the text formats read and write: one place, so that a value means the same
// on every path that carries it. Every reader collapses white space first
// (the types' whiteSpace facet is "collapse"), then accepts exactly the
// type's lexical space; nothing is guessed from text outside it.
class SchemaText
{
public:
    SchemaText() = delete;

    // whiteSpace="collapse": tabs, CRs and LFs become blanks, runs of blanks
    // become one, and leading and trailing blanks go.
    static std::string collapse(const std::string& text);

    // whiteSpace="replace" (xs:normalizedString): tabs, CRs and LFs become
    // blanks; nothing else changes.
    static std::string replace(const std::string& text);

    // xs:duration: an optional minus, "P", then years, months and days, and
    // after a "T" hours, minutes and seconds (the seconds with an optional
    // fraction), each a number and its letter, at least one of them and at
    // least one after a "T": "P1Y2M", "-PT0.5S".
    static bool isDuration(const std::string& text);

    enum GregorianForm
    {
        GYEARMONTH,
        GYEAR,
        GMONTHDAY,
        GDAY,
        GMONTH
    };

    // xs:gYearMonth ("2026-12"), xs:gYear ("-0044"), xs:gMonthDay ("--02-29"),
    // xs:gDay ("---31") and xs:gMonth ("--12"), each with an optional zone:
    // a year as xs:date has it, a month 1 to 12, a day the month can hold
    // (in a leap year where there is no year).
    static bool isGregorian(const std::string& text, GregorianForm form);

    // xs:hexBinary: pairs of hexadecimal digits of either case.
    static bool isHexBinary(const std::string& text);

    // xs:QName (and xs:NOTATION): an NCName, or two joined by a colon, the
    // first the prefix. An NCName is an XML Name without colons.
    static bool isQName(const std::string& text);

    // xs:boolean: "true", "false", "1", "0".
    static bool parseBoolean(const std::string& text, bool& value);

    // xs:integer and the types derived from it: an optional sign and
    // decimal digits. False for other text and for a number outside T's
    // range, which is never cut to T's width; value is then unchanged.
    template <class T> static bool parseInteger(const std::string& text, T& value);

    // Whether the text is in xs:integer's lexical space, whatever its size.
    static bool isInteger(const std::string& text);

    // xs:double and xs:float: a decimal number with an optional exponent,
    // "INF", "+INF", "-INF" or "NaN". The number is rounded to the nearest
    // value of the type.
    static bool parseDouble(const std::string& text, double& value);
    static bool parseFloat(const std::string& text, float& value);

    // xs:decimal: a decimal number without an exponent.
    static bool parseDecimal(const std::string& text, double& value);

    enum DateTimeForm
    {
        DATETIME,
        DATE,
        TIME
    };

    // The fields of an xs:dateTime, xs:date or xs:time as written: a year of
    // any size an Int64 holds, with its sign; the fraction digits of the
    // seconds as they stand; the zone's differential in seconds east of UTC
    // when there is a zone. The fields a form lacks hold 1970-01-01 and
    // 00:00:00.
    struct DateTimeFields
    {
        Kivo::Int64 year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        std::string fraction;
        bool hasZone = false;
        int tzd = 0;

        // The fraction to the microsecond; digits beyond it are dropped.
        int microseconds() const;

        bool operator==(const DateTimeFields& other) const;
        bool operator!=(const DateTimeFields& other) const { return !(*this == other); }
    };

    // Reads text of the form's lexical space into fields: "24:00:00" is
    // 00:00:00 of the next day. False, leaving fields unchanged, for text
    // outside the lexical space (a month 13, a 30 February, a zone beyond
    // 14:00, "-0000") and for a year beyond what an Int64 holds.
    static bool parseDateTimeFields(const std::string& text, DateTimeForm form, DateTimeFields& fields);

    // The form's text of fields: the year with at least four digits and its
    // sign, the fraction digits as they stand, "Z" for a zero differential.
    static std::string formatDateTimeFields(const DateTimeFields& fields, DateTimeForm form);

    // A date and time as xs:dateTime, xs:date or xs:time have it: the fields
    // as written (a time on 1970-01-01), the zone's differential in seconds
    // east of UTC in tzd and whether there was a zone in hasZone.
    // "24:00:00" is 00:00:00 of the next day; fraction digits beyond the
    // microsecond, which a DateTime cannot hold, are dropped. False for text
    // outside the lexical space (a month 13, a 30 February, a zone beyond
    // 14:00) and for a year outside the 0 to 9999 that a DateTime holds.
    static bool parseDateTime(const std::string& text, DateTimeForm form, Kivo::DateTime& value, int& tzd,
                              bool& hasZone);

    // The shortest text that reads back to the same bits; "INF", "-INF" and
    // "NaN" for the special values.
    static std::string formatDouble(double value);
    static std::string formatFloat(float value);

    // xs:decimal has no exponent and no special values: the shortest fixed
    // notation that reads back to the same double. Throws
    // Kivo::InvalidArgumentException for infinity and NaN.
    static std::string formatDecimal(double value);
};

} // namespace Drovik
} // namespace Kivo

#endif
