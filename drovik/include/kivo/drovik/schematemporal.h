#ifndef KIVO_DROVIK_SCHEMATEMPORAL_H
#define KIVO_DROVIK_SCHEMATEMPORAL_H

#include "kivo/datetime.h"
#include "kivo/drovik/schematext.h"
#include "kivo/foundation.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// A value of xs:dateTime, xs:date or xs:time (the form FORM) as it was
// written: a year of any size an Int64 holds, negative years with their
// sign, every fraction digit of the seconds, and a zone only when the text
// has one, so that a value without a zone stays without one. Its text is
// the text it was read from, except that "24:00:00" is 00:00:00 of the next
// day and a zero differential is "Z". Generated classes hold their
// xs:dateTime, xs:date and xs:time members in one; every serializer format
// carries it as its text.
//
// Equality compares the fields as written: 12:00:00Z and 13:00:00+01:00
// are the same instant but two values.
template <SchemaText::DateTimeForm FORM> class SchemaTemporal
{
public:
    // 1970-01-01T00:00:00 without a zone, or that form's part of it.
    SchemaTemporal() = default;

    // Throws Kivo::SyntaxException for text outside the form's lexical
    // space or with a year beyond an Int64.
    explicit SchemaTemporal(const std::string& text);

    // The instant of value, which is in UTC: a date and time or a time with
    // "Z", a date as its day without a zone; the microseconds as fraction
    // digits without trailing zeros.
    explicit SchemaTemporal(const Kivo::DateTime& value);

    // False for text the constructor refuses; value is then unchanged.
    static bool tryParse(const std::string& text, SchemaTemporal& value);

    std::string toString() const;

    // The value as a DateTime in UTC: the zone applied and a value without
    // one taken as UTC; a time on 1970-01-01, moved into that day by its
    // zone; a date at midnight, its zone ignored (a date names a day).
    // Fraction digits beyond the microsecond are dropped. Throws
    // Kivo::RangeException for an instant outside the years 0 to 9999 that
    // a DateTime holds.
    Kivo::DateTime toDateTime() const;

    // "dateTime", "date" or "time".
    static const char* schemaTypeName();

    Kivo::Int64 year() const { return _fields.year; }
    int month() const { return _fields.month; }
    int day() const { return _fields.day; }
    int hour() const { return _fields.hour; }
    int minute() const { return _fields.minute; }
    int second() const { return _fields.second; }
    // The digits after the point, as written; empty when there are none.
    const std::string& fraction() const { return _fields.fraction; }
    bool hasZone() const { return _fields.hasZone; }
    // The zone's differential in seconds east of UTC; 0 without a zone.
    int tzd() const { return _fields.tzd; }

    bool operator==(const SchemaTemporal& other) const { return _fields == other._fields; }
    bool operator!=(const SchemaTemporal& other) const { return _fields != other._fields; }

private:
    SchemaText::DateTimeFields _fields;
};

using SchemaDateTimeValue = SchemaTemporal<SchemaText::DATETIME>;
using SchemaDateValue = SchemaTemporal<SchemaText::DATE>;
using SchemaTimeValue = SchemaTemporal<SchemaText::TIME>;

extern template class SchemaTemporal<SchemaText::DATETIME>;
extern template class SchemaTemporal<SchemaText::DATE>;
extern template class SchemaTemporal<SchemaText::TIME>;

} // namespace Drovik
} // namespace Kivo

#endif
