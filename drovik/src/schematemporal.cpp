/*
 * Holds a schema dateTime, date or time as separate fields, so that zone, long fractions and
 * distant years survive a round trip through text. One template serves the three forms, with
 * SchemaText doing the parsing and formatting. Conversion to a DateTime is the narrow step: it
 * applies or drops the zone, cuts the fraction to microseconds and throws for what a DateTime
 * cannot hold.
 */
#include "kivo/drovik/schematemporal.h"

#include "kivo/exception.h"
#include "kivo/timespan.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

const int SECONDS_PER_DAY = 86400;

} // namespace

template <SchemaText::DateTimeForm FORM> SchemaTemporal<FORM>::SchemaTemporal(const std::string& text)
{
    if (!SchemaText::parseDateTimeFields(text, FORM, _fields))
        throw Kivo::SyntaxException(std::string("Not a valid ") + schemaTypeName(), text);
}

template <SchemaText::DateTimeForm FORM> SchemaTemporal<FORM>::SchemaTemporal(const Kivo::DateTime& value)
{
    if (FORM != SchemaText::TIME)
    {
        _fields.year = value.year();
        _fields.month = value.month();
        _fields.day = value.day();
    }
    if (FORM != SchemaText::DATE)
    {
        _fields.hour = value.hour();
        _fields.minute = value.minute();
        _fields.second = value.second();
        const int micros = value.millisecond() * 1000 + value.microsecond();
        if (micros != 0)
        {
            // Adding 1000000 keeps the leading zeros: 5 ms is 5000, becomes "1005000", then
            // "005000", and ends as "005" without the trailing zeros.
            std::string digits = std::to_string(1000000 + micros).substr(1);
            digits.erase(digits.find_last_not_of('0') + 1);
            _fields.fraction = digits;
        }
        // A DateTime is taken as UTC, so the text will end in a zone.
        _fields.hasZone = true;
    }
}

template <SchemaText::DateTimeForm FORM>
bool SchemaTemporal<FORM>::tryParse(const std::string& text, SchemaTemporal& value)
{
    // On false, value is unchanged.
    return SchemaText::parseDateTimeFields(text, FORM, value._fields);
}

template <SchemaText::DateTimeForm FORM> std::string SchemaTemporal<FORM>::toString() const
{
    return SchemaText::formatDateTimeFields(_fields, FORM);
}

template <SchemaText::DateTimeForm FORM> Kivo::DateTime SchemaTemporal<FORM>::toDateTime() const
{
    if (_fields.year < 0 || _fields.year > 9999)
        throw Kivo::RangeException("A DateTime holds no year", std::to_string(_fields.year));
    const int microseconds = _fields.microseconds();
    // A date drops its zone: "2024-05-01+02:00" gives 2024-05-01 at midnight.
    if (FORM == SchemaText::DATE)
        return Kivo::DateTime(static_cast<int>(_fields.year), _fields.month, _fields.day);
    if (FORM == SchemaText::TIME)
    {
        // The zone moves the time of day; the day it lands on is not kept.
        int seconds = _fields.hour * 3600 + _fields.minute * 60 + _fields.second - _fields.tzd;
        // The remainder of a negative number is negative in C++, hence the added day:
        // 01:30:00+02:00 gives 5400 - 7200 = -1800, which becomes 84600, or 23:30:00.
        seconds = (seconds % SECONDS_PER_DAY + SECONDS_PER_DAY) % SECONDS_PER_DAY;
        return Kivo::DateTime(1970, 1, 1, seconds / 3600, seconds / 60 % 60, seconds % 60,
                              microseconds / 1000, microseconds % 1000);
    }
    // Parsed offsets are at most 14 hours, so only the first and the last day can be pushed out of
    // range: 0000-01-01T00:30:00+01:00 gives -1800 and throws.
    const bool firstDay = _fields.year == 0 && _fields.month == 1 && _fields.day == 1;
    const bool lastDay = _fields.year == 9999 && _fields.month == 12 && _fields.day == 31;
    const int local = _fields.hour * 3600 + _fields.minute * 60 + _fields.second;
    if ((firstDay && local - _fields.tzd < 0) || (lastDay && local - _fields.tzd >= SECONDS_PER_DAY))
        throw Kivo::RangeException("A DateTime does not reach", toString());
    Kivo::DateTime value(static_cast<int>(_fields.year), _fields.month, _fields.day, _fields.hour,
                         _fields.minute, _fields.second, microseconds / 1000, microseconds % 1000);
    // Subtracts the offset: 12:00:00+02:00 becomes 10:00:00.
    value.makeUTC(_fields.tzd);
    return value;
}

template <SchemaText::DateTimeForm FORM> const char* SchemaTemporal<FORM>::schemaTypeName()
{
    return FORM == SchemaText::DATETIME ? "dateTime" : FORM == SchemaText::DATE ? "date" : "time";
}

// The member definitions are in this source file, so each form in use has to be instantiated here.
template class SchemaTemporal<SchemaText::DATETIME>;
template class SchemaTemporal<SchemaText::DATE>;
template class SchemaTemporal<SchemaText::TIME>;

} // namespace Drovik
} // namespace Kivo
