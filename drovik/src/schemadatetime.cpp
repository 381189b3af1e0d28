/*
 * Converts a DateTime to and from the text of a schema date or time, the Form argument choosing
 * which. Parsing is left to the SchemaTemporal types, and failures of it reach the caller of
 * deserialize as InvalidValueException.
 */
#include "kivo/drovik/schemadatetime.h"

#include "kivo/datetimeformatter.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/drovik/serializer.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

std::string SchemaDateTime::format(const Kivo::DateTime& value, Form form)
{
    if (form == DATE)
        return Kivo::DateTimeFormatter::format(value, "%Y-%m-%d");
    // A fraction is written only when there is one. The Z is literal: the value is taken as UTC
    // and not converted.
    const bool fraction = value.millisecond() != 0 || value.microsecond() != 0;
    return Kivo::DateTimeFormatter::format(value, fraction ? "%H:%M:%sZ" : "%H:%M:%SZ");
}

Kivo::DateTime SchemaDateTime::parse(const std::string& text, Form form)
{
    try
    {
        if (form == DATE)
            return SchemaDateValue(text).toDateTime();
        // A time comes back on 1970-01-01, moved to UTC.
        return SchemaTimeValue(text).toDateTime();
    }
    catch (const Kivo::RangeException&)
    {
        // A year a DateTime cannot hold.
        throw Kivo::SyntaxException(form == DATE ? "Not a valid date" : "Not a valid time", text);
    }
}

void SchemaDateTime::serialize(const std::string& name, const Kivo::DateTime& value, Form form,
                               Serializer& ser)
{
    ser.serialize(name, format(value, form));
}

bool SchemaDateTime::deserialize(const std::string& name, bool isMandatory, Form form, Deserializer& deser,
                                 Kivo::DateTime& value)
{
    std::string text;
    if (!deser.deserialize(name, isMandatory, text))
        return false;
    // parse turns a range error into a SyntaxException, so one handler covers both; value keeps
    // its old content on failure.
    try
    {
        value = parse(text, form);
    }
    catch (const Kivo::SyntaxException&)
    {
        throw InvalidValueException(
            std::string("Illegal ") + (form == DATE ? "date" : "time") + " value in " + name, text);
    }
    return true;
}

} // namespace Drovik
} // namespace Kivo
