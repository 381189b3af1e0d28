/*
 * Turns the text of XML Schema simple types into C++ values and back, and checks types that stay
 * text. Parsers trim the ends through Token, walk a pointer over the rest and succeed only when it
 * lands exactly on the end. They return false for bad text and store the result only on success,
 * so a caller's value survives a failure. Small readers for digits, years, times and zones are
 * shared by the date, time and Gregorian forms. Numbers go through from_chars and to_chars, which
 * do not depend on the locale.
 */
#include "kivo/drovik/schematext.h"

#include "kivo/exception.h"
#include "kivo/textiterator.h"
#include "kivo/utf8encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Kivo
{
namespace Drovik
{

namespace
{

bool isSchemaSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text of a one-token type after collapsing: a token has no inner
// blanks, so only the ends need to go.
struct Token
{
    // Both pointers refer to the string given to the constructor, which has to outlive the Token.
    const char* begin;
    const char* end;

    explicit Token(const std::string& text) : begin(text.data()), end(text.data() + text.size())
    {
        // A text of nothing but blanks ends with begin equal to end, an empty token.
        while (begin < end && isSchemaSpace(*begin))
            ++begin;
        while (end > begin && isSchemaSpace(end[-1]))
            --end;
    }

    bool is(const char* word) const
    {
        const std::string::size_type n = std::char_traits<char>::length(word);
        return static_cast<std::size_t>(end - begin) == n &&
               std::char_traits<char>::compare(begin, word, n) == 0;
    }
};

// Scans a decimal number: digits with an optional point, at least one
// digit, and, when allowed, an exponent. Returns the end of the number or
// null when the text is not one.
const char* scanNumber(const char* p, const char* end, bool exponent)
{
    const char* digits = p;
    while (p < end && isDigit(*p))
        ++p;
    // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
    bool any = p > digits;
    if (p < end && *p == '.')
    {
        const char* fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        any = any || p > fraction;
    }
    if (!any)
        return nullptr;
    if (exponent && p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char* expDigits = p;
        while (p < end && isDigit(*p))
            ++p;
        // An exponent mark needs digits after it, so "1e" and "1e+" are no numbers.
        if (p == expDigits)
            return nullptr;
    }
    return p;
}

// A number too large or too small for the type rounds, as XML Schema 1.1
// has it, to infinity or to zero: which one the decimal exponent of the
// first significant digit says.
template <class F> F outOfRange(const char* p, const char* end, bool negative)
{
    // Counts so that the number equals 0.d... times ten to the position: "123.4" gives 3, "0.001"
    // gives -2.
    long position = 0;
    bool seenPoint = false;
    bool significant = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p)
    {
        if (*p == '.')
        {
            seenPoint = true;
            continue;
        }
        if (!significant && *p != '0')
        {
            significant = true;
            if (seenPoint)
                break;
        }
        if (significant && !seenPoint)
            ++position;
        else if (!significant && seenPoint)
            --position;
    }
    while (p < end && *p != 'e' && *p != 'E')
        ++p;
    long exponent = 0;
    if (p < end)
    {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        // Stopping at 100000 keeps the exponent at 999999 or less, so a long run of digits cannot
        // overflow it.
        for (; p < end && exponent < 100000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    // The sign of the sum is enough, as only numbers already known to be out of range come here:
    // "1e400" gives 1 + 400 and infinity, "1e-400" gives 1 - 400 and zero.
    const F magnitude = position + exponent > 0 ? std::numeric_limits<F>::infinity() : F(0);
    return negative ? -magnitude : magnitude;
}

template <class F> bool parseFloating(const std::string& text, F& value, bool exponent)
{
    const Token token(text);
    // The flag separates the floating types from decimal: without it the special words are refused
    // along with exponents. The words are case-sensitive.
    if (exponent)
    {
        if (token.is("INF") || token.is("+INF"))
        {
            value = std::numeric_limits<F>::infinity();
            return true;
        }
        if (token.is("-INF"))
        {
            value = -std::numeric_limits<F>::infinity();
            return true;
        }
        if (token.is("NaN"))
        {
            value = std::numeric_limits<F>::quiet_NaN();
            return true;
        }
    }
    const char* p = token.begin;
    // The sign is taken off here because from_chars accepts a minus but no plus.
    const bool negative = p < token.end && *p == '-';
    if (p < token.end && (*p == '+' || *p == '-'))
        ++p;
    // The scan comes first since from_chars has a wider grammar, including "inf" and "nan". Null,
    // for no number at all, differs from the end too.
    if (scanNumber(p, token.end, exponent) != token.end)
        return false;
    F parsed = 0;
    const auto result = std::from_chars(p, token.end, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        parsed = outOfRange<F>(p, token.end, false);
    else if (result.ec != std::errc() || result.ptr != token.end)
        return false;
    // Negating afterwards keeps the sign of zero: "-0" gives -0.0.
    value = negative ? -parsed : parsed;
    return true;
}

template <class F> std::string formatFloating(F value, std::chars_format format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Fixed notation of the smallest subnormal double is some 330 characters.
    char buffer[400];
    // Without a precision, to_chars writes the fewest digits that read back as the same value. The
    // plain overload may choose an exponent, as in "1e+23"; fixed notation writes none.
    const auto result = format == std::chars_format::general
                            ? std::to_chars(buffer, buffer + sizeof(buffer), value)
                            : std::to_chars(buffer, buffer + sizeof(buffer), value, format);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string SchemaText::collapse(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    bool blank = false;
    for (char c : text)
    {
        if (isSchemaSpace(c))
        {
            // A blank is only remembered here and written before the next other character. Leading
            // blanks are thus dropped as result is still empty, and trailing ones as nothing
            // follows: " a  b " becomes "a b".
            blank = !result.empty();
            continue;
        }
        if (blank)
            result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

std::string SchemaText::replace(const std::string& text)
{
    std::string result(text);
    // Works character for character, so the length stays: a carriage return and line feed become
    // two spaces.
    for (char& c : result)
    {
        if (isSchemaSpace(c))
            c = ' ';
    }
    return result;
}

bool SchemaText::parseBoolean(const std::string& text, bool& value)
{
    // Just these four words count, in lower case; "TRUE" is refused.
    const Token token(text);
    if (token.is("true") || token.is("1"))
        value = true;
    else if (token.is("false") || token.is("0"))
        value = false;
    else
        return false;
    return true;
}

// Checks the form alone, an optional sign and at least one digit, without any limit on size.
bool SchemaText::isInteger(const std::string& text)
{
    const Token token(text);
    const char* p = token.begin;
    if (p < token.end && (*p == '+' || *p == '-'))
        ++p;
    if (p == token.end)
        return false;
    for (; p < token.end; ++p)
    {
        if (!isDigit(*p))
            return false;
    }
    return true;
}

template <class T> bool SchemaText::parseInteger(const std::string& text, T& value)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(Kivo::UInt64),
                  "an integer of at most 64 bits");
    // Guarantees at least one character, which the reads of *p below rely on.
    if (!isInteger(text))
        return false;
    const Token token(text);
    const char* p = token.begin;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    Kivo::UInt64 magnitude = 0;
    const auto result = std::from_chars(p, token.end, magnitude);
    // With the form already checked, the remaining failure is a magnitude beyond 64 bits.
    if (result.ec != std::errc())
        return false;
    if (!negative)
    {
        if (magnitude > static_cast<Kivo::UInt64>(std::numeric_limits<T>::max()))
            return false;
        value = static_cast<T>(magnitude);
        return true;
    }
    // "-0" is zero for unsigned types as well, so it is settled before the signed branch.
    if (magnitude == 0)
    {
        value = 0;
        return true;
    }
    if constexpr (std::is_signed_v<T>)
    {
        // The magnitude of the smallest value is one more than the largest.
        const Kivo::UInt64 limit = static_cast<Kivo::UInt64>(std::numeric_limits<T>::max()) + 1;
        if (magnitude > limit)
            return false;
        // For Int8 the limit is 128: "-128" takes the minimum directly, since 128 itself does not
        // fit the type, "-127" is negated, and "-129" has been refused above.
        value =
            magnitude == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(magnitude));
        return true;
    }
    // An unsigned type has no value for a negative number other than zero.
    return false;
}

// The template body is in this source file, so a type missing from this list would not link. long
// and long long are distinct types even at equal width, which is why long has entries beside the
// fixed-width types.
template bool SchemaText::parseInteger(const std::string&, Kivo::Int8&);
template bool SchemaText::parseInteger(const std::string&, Kivo::UInt8&);
template bool SchemaText::parseInteger(const std::string&, Kivo::Int16&);
template bool SchemaText::parseInteger(const std::string&, Kivo::UInt16&);
template bool SchemaText::parseInteger(const std::string&, Kivo::Int32&);
template bool SchemaText::parseInteger(const std::string&, Kivo::UInt32&);
template bool SchemaText::parseInteger(const std::string&, long&);
template bool SchemaText::parseInteger(const std::string&, unsigned long&);
template bool SchemaText::parseInteger(const std::string&, Kivo::Int64&);
template bool SchemaText::parseInteger(const std::string&, Kivo::UInt64&);

bool SchemaText::parseDouble(const std::string& text, double& value)
{
    return parseFloating(text, value, true);
}

bool SchemaText::parseFloat(const std::string& text, float& value)
{
    // Parses straight to float, so the value is rounded once and not first to double.
    return parseFloating(text, value, true);
}

bool SchemaText::parseDecimal(const std::string& text, double& value)
{
    return parseFloating(text, value, false);
}

namespace
{

// Reads exactly n digits.
bool readDigits(const char*& p, const char* end, int n, int& value)
{
    // On failure p may have moved and value may be partial, so callers give up the whole parse.
    value = 0;
    for (int i = 0; i < n; ++i, ++p)
    {
        if (p >= end || !isDigit(*p))
            return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

// Moves p only on a match, so it also serves to test for an optional character.
bool expect(const char*& p, const char* end, char c)
{
    if (p >= end || *p != c)
        return false;
    ++p;
    return true;
}

// A year of four or more digits (no leading zero beyond four), with an
// optional minus sign; false for "-0000" and for a year an Int64 cannot
// hold.
bool readYear(const char*& p, const char* end, Kivo::Int64& year)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    while (p < end && isDigit(*p))
        ++p;
    const long count = p - digits;
    // "12024" is a year, while "02024" and "24" are not.
    if (count < 4 || (count > 4 && *digits == '0'))
        return false;
    Kivo::Int64 value = 0;
    // Reads the digits without the sign, so the magnitude fits an Int64 and negating it cannot
    // overflow.
    const auto result = std::from_chars(digits, p, value);
    if (result.ec != std::errc() || (negative && value == 0))
        return false;
    year = negative ? -value : value;
    return true;
}

bool readTime(const char*& p, const char* end, SchemaText::DateTimeFields& fields)
{
    // Evaluation from left to right is what makes this chain read the fields in order.
    if (!readDigits(p, end, 2, fields.hour) || !expect(p, end, ':') ||
        !readDigits(p, end, 2, fields.minute) || !expect(p, end, ':') ||
        !readDigits(p, end, 2, fields.second))
        return false;
    fields.fraction.clear();
    if (p < end && *p == '.')
    {
        const char* digits = ++p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == digits)
            return false;
        // Kept as text, which preserves digits beyond microseconds and trailing zeros.
        fields.fraction.assign(digits, p);
    }
    // Hour 24 is allowed just for the end of the day, "24:00:00" with at most zeros as a fraction.
    // parseDateTimeFields turns it into hour 0.
    if (fields.hour == 24)
        return fields.minute == 0 && fields.second == 0 &&
               fields.fraction.find_first_not_of('0') == std::string::npos;
    return fields.hour <= 23 && fields.minute <= 59 && fields.second <= 59;
}

bool readZone(const char*& p, const char* end, int& tzd, bool& hasZone)
{
    tzd = 0;
    // The zone is the last part of each form, so being at the end means that there is none, which
    // is valid.
    hasZone = p < end;
    if (!hasZone)
        return true;
    if (*p == 'Z')
    {
        ++p;
        return true;
    }
    if (*p != '+' && *p != '-')
        return false;
    const int sign = *p++ == '+' ? 1 : -1;
    int hours = 0;
    int minutes = 0;
    if (!readDigits(p, end, 2, hours) || !expect(p, end, ':') || !readDigits(p, end, 2, minutes))
        return false;
    // "+14:00" is the largest offset, 840 minutes; "+14:01" is refused.
    if (minutes > 59 || hours * 60 + minutes > 14 * 60)
        return false;
    // The seconds to subtract from the local time to reach UTC: "+02:00" gives 7200, "-05:30"
    // gives -19800.
    tzd = sign * (hours * 3600 + minutes * 60);
    return true;
}

// The proleptic Gregorian calendar of XML Schema 1.1, year 0 being the
// leap year 1 BCE.
int daysOfMonth(Kivo::Int64 year, int month)
{
    // Indexed by month - 1, so callers check that the month is from 1 to 12 first.
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Works for negative years too, as the remainder of an exact multiple is zero whatever its
    // sign: -4 is a leap year.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// Moves the date of fields to the next day; false when the year would
// leave the Int64.
bool nextDay(SchemaText::DateTimeFields& fields)
{
    if (fields.day < daysOfMonth(fields.year, fields.month))
    {
        ++fields.day;
        return true;
    }
    // The day is reset before the year is checked, so after false the fields are half changed and
    // have to be discarded.
    fields.day = 1;
    if (fields.month < 12)
    {
        ++fields.month;
        return true;
    }
    if (fields.year == std::numeric_limits<Kivo::Int64>::max())
        return false;
    fields.month = 1;
    ++fields.year;
    return true;
}

// Holds for 0 to 99; 7 gives "07".
std::string twoDigits(int n)
{
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

} // namespace

int SchemaText::DateTimeFields::microseconds() const
{
    int micros = 0;
    // Pads with zeros and cuts without rounding: "5" gives 500000, "1234567" gives 123456.
    for (std::string::size_type i = 0; i < 6; ++i)
        micros = micros * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return micros;
}

bool SchemaText::DateTimeFields::operator==(const DateTimeFields& other) const
{
    // Compares the fields and not the instant: 10:00:00Z differs from 12:00:00+02:00, and a
    // fraction "5" from "50". "Z" and "+00:00" are equal, both having a zone with offset zero.
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second && fraction == other.fraction &&
           hasZone == other.hasZone && tzd == other.tzd;
}

bool SchemaText::parseDateTimeFields(const std::string& text, DateTimeForm form, DateTimeFields& fields)
{
    const Token token(text);
    const char* p = token.begin;
    const char* end = token.end;
    // Filled in place of fields, which is assigned only once the whole text has passed.
    DateTimeFields read;
    if (form != TIME)
    {
        if (!readYear(p, end, read.year) || !expect(p, end, '-') || !readDigits(p, end, 2, read.month) ||
            !expect(p, end, '-') || !readDigits(p, end, 2, read.day))
            return false;
        // The order matters: daysOfMonth is reached only with a month in range.
        if (read.month < 1 || read.month > 12 || read.day < 1 ||
            read.day > daysOfMonth(read.year, read.month))
            return false;
    }
    if (form == DATETIME && !expect(p, end, 'T'))
        return false;
    if (form != DATE && !readTime(p, end, read))
        return false;
    // Anything left after the zone makes the text invalid.
    if (!readZone(p, end, read.tzd, read.hasZone) || p != end)
        return false;
    if (read.hour == 24)
    {
        // The end of a day is the start of the next one.
        read.hour = 0;
        // "2023-12-31T24:00:00" becomes 2024-01-01T00:00:00. A bare time has no date to move and
        // just wraps to 00:00:00.
        if (form == DATETIME && !nextDay(read))
            return false;
    }
    fields = read;
    return true;
}

std::string SchemaText::formatDateTimeFields(const DateTimeFields& fields, DateTimeForm form)
{
    std::string text;
    if (form != TIME)
    {
        // The magnitude of the year, written without the sign.
        const Kivo::UInt64 magnitude = fields.year < 0
                                           ? Kivo::UInt64(0) - static_cast<Kivo::UInt64>(fields.year)
                                           : static_cast<Kivo::UInt64>(fields.year);
        std::string year = std::to_string(magnitude);
        // Pads to the four digits that readYear demands: 5 gives "0005", -44 gives "-0044".
        if (year.size() < 4)
            year.insert(0, 4 - year.size(), '0');
        if (fields.year < 0)
            text += '-';
        text += year + '-' + twoDigits(fields.month) + '-' + twoDigits(fields.day);
    }
    if (form == DATETIME)
        text += 'T';
    if (form != DATE)
    {
        text += twoDigits(fields.hour) + ':' + twoDigits(fields.minute) + ':' + twoDigits(fields.second);
        if (!fields.fraction.empty())
            text += '.' + fields.fraction;
    }
    if (fields.hasZone)
    {
        // A zero offset is written as Z, so "+00:00" does not come back as it was read.
        if (fields.tzd == 0)
            return text + 'Z';
        // The sign is split off before dividing: -19800 is 330 minutes, written "-05:30".
        const int minutes = (fields.tzd < 0 ? -fields.tzd : fields.tzd) / 60;
        text += fields.tzd < 0 ? '-' : '+';
        text += twoDigits(minutes / 60) + ':' + twoDigits(minutes % 60);
    }
    return text;
}

bool SchemaText::parseDateTime(const std::string& text, DateTimeForm form, Kivo::DateTime& value, int& tzd,
                               bool& hasZone)
{
    DateTimeFields fields;
    if (!parseDateTimeFields(text, form, fields) || fields.year < 0 || fields.year > 9999)
        return false;
    const int microseconds = fields.microseconds();
    // The value holds the time as written. The zone is not applied but handed back in tzd, unlike
    // SchemaTemporal::toDateTime, which converts to UTC.
    value = Kivo::DateTime(static_cast<int>(fields.year), fields.month, fields.day, fields.hour,
                           fields.minute, fields.second, microseconds / 1000, microseconds % 1000);
    tzd = fields.tzd;
    hasZone = fields.hasZone;
    return true;
}

namespace
{

// Reads the fields of one part of a duration up to a "T" or the end: each a
// number and the next of letters, in their order; only seconds may have a
// fraction. any tells whether there was a field.
bool readDurationFields(const char*& p, const char* end, const char* letters, bool& any)
{
    any = false;
    while (p < end && *p != 'T')
    {
        const char* number = p;
        while (p < end && (isDigit(*p) || *p == '.'))
            ++p;
        // Searches only the letters still allowed; a number with nothing after it leaves this
        // null.
        const char* letter =
            p < end ? std::char_traits<char>::find(letters, std::strlen(letters), *p) : nullptr;
        if (!letter)
            return false;
        // Seconds may be "1.5" but not "1.2.3", where scanNumber stops short of p. Other fields
        // need at least one digit and no point.
        if (*letter == 'S' ? scanNumber(number, p, false) != p
                           : number == p || std::find(number, p, '.') != p)
            return false;
        // Dropping the letters up to this one enforces order and forbids repeats: after "M" of
        // "YMD" just "D" remains, so "1D2M" fails at the M.
        letters = letter + 1;
        ++p;
        any = true;
    }
    return true;
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// XML 1.0's NameStartChar without the colon, and NameChar.
bool isNameStartChar(int c)
{
    static const int RANGES[][2] = {{'A', 'Z'},       {'_', '_'},       {'a', 'z'},        {0xC0, 0xD6},
                                    {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},    {0x37F, 0x1FFF},
                                    {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},  {0x3001, 0xD7FF},
                                    {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
    for (const auto& range : RANGES)
    {
        if (c >= range[0] && c <= range[1])
            return true;
    }
    return false;
}

bool isNameChar(int c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isNCName(const std::string& name)
{
    static const Kivo::UTF8Encoding utf8;
    bool first = true;
    // Steps by code point and not by byte, as the ranges are given in code points.
    for (Kivo::TextIterator it(name, utf8), end(name); it != end; ++it)
    {
        if (!(first ? isNameStartChar(*it) : isNameChar(*it)))
            return false;
        first = false;
    }
    // Still true for an empty name, which is thus refused.
    return !first;
}

} // namespace

bool SchemaText::isDuration(const std::string& text)
{
    const Token token(text);
    const char* p = token.begin;
    const char* end = token.end;
    if (p < end && *p == '-')
        ++p;
    bool date = false;
    bool time = false;
    // The part before "T" may be empty, as in "PT5M", so date is not checked yet. The two letter
    // lists keep months and minutes apart.
    if (!expect(p, end, 'P') || !readDurationFields(p, end, "YMD", date))
        return false;
    // A "T" promises a time field: "P1DT" is refused. A second "T" stops the reader early and
    // fails the end check below.
    if (expect(p, end, 'T') && (!readDurationFields(p, end, "HMS", time) || !time))
        return false;
    // Refuses a bare "P", which has no field at all.
    return p == end && (date || time);
}

bool SchemaText::isGregorian(const std::string& text, GregorianForm form)
{
    const Token token(text);
    const char* p = token.begin;
    const char* end = token.end;
    // Without a year, a leap year holds every day a month can have.
    Kivo::Int64 year = 2000;
    // Parts that a form lacks keep these values and so pass the common range check below.
    int month = 1;
    int day = 1;
    bool read = false;
    switch (form)
    {
    case GYEARMONTH:
        read = readYear(p, end, year) && expect(p, end, '-') && readDigits(p, end, 2, month);
        break;
    case GYEAR:
        read = readYear(p, end, year);
        break;
    case GMONTHDAY:
        read = expect(p, end, '-') && expect(p, end, '-') && readDigits(p, end, 2, month) &&
               expect(p, end, '-') && readDigits(p, end, 2, day);
        break;
    case GDAY:
        read =
            expect(p, end, '-') && expect(p, end, '-') && expect(p, end, '-') && readDigits(p, end, 2, day);
        break;
    case GMONTH:
        read = expect(p, end, '-') && expect(p, end, '-') && readDigits(p, end, 2, month);
        break;
    }
    int tzd = 0;
    bool hasZone = false;
    // The month is checked before it indexes the day table. "--02-29" passes because the year
    // stays 2000, "--02-30" does not.
    return read && month >= 1 && month <= 12 && day >= 1 && day <= daysOfMonth(year, month) &&
           readZone(p, end, tzd, hasZone) && p == end;
}

bool SchemaText::isHexBinary(const std::string& text)
{
    const Token token(text);
    // Two digits make one byte, so "0FB" is refused; an empty text is valid and stands for no
    // bytes.
    return (token.end - token.begin) % 2 == 0 && std::all_of(token.begin, token.end, isHexDigit);
}

bool SchemaText::isQName(const std::string& text)
{
    const Token token(text);
    const std::string name(token.begin, token.end);
    const std::string::size_type colon = name.find(':');
    if (colon == std::string::npos)
        return isNCName(name);
    // Splits at the first colon. A second one stays in the local part, where isNCName refuses it;
    // ":a" fails on its empty prefix. Whether the prefix is declared is not examined.
    return isNCName(name.substr(0, colon)) && isNCName(name.substr(colon + 1));
}

std::string SchemaText::formatDouble(double value)
{
    return formatFloating(value, std::chars_format::general);
}

std::string SchemaText::formatFloat(float value)
{
    // Formatted as a float, 0.1f gives "0.1"; widened to double first it would show the digits of
    // its rounding error.
    return formatFloating(value, std::chars_format::general);
}

std::string SchemaText::formatDecimal(double value)
{
    // formatFloating would return "NaN" or "INF" here, which parseDecimal refuses.
    if (!std::isfinite(value))
        throw Kivo::InvalidArgumentException("xs:decimal has no text for", formatDouble(value));
    return formatFloating(value, std::chars_format::fixed);
}

} // namespace Drovik
} // namespace Kivo
