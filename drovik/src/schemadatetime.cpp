#include "kivo/drovik/schemadatetime.h"

#include "kivo/datetimeformatter.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/serializer.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

const Kivo::Int64 SECONDS_PER_DAY = 86400;

} // namespace

std::string SchemaDateTime::format(const Kivo::DateTime& value, Form form)
{
    if (form == DATE)
        return Kivo::DateTimeFormatter::format(value, "%Y-%m-%d");
    const bool fraction = value.millisecond() != 0 || value.microsecond() != 0;
    return Kivo::DateTimeFormatter::format(value, fraction ? "%H:%M:%sZ" : "%H:%M:%SZ");
}

Kivo::DateTime SchemaDateTime::parse(const std::string& text, Form form)
{
    Kivo::DateTime read;
    int tzd = 0;
    bool hasZone = false;
    if (!SchemaText::parseDateTime(text, form == DATE ? SchemaText::DATE : SchemaText::TIME, read, tzd,
                                   hasZone))
        throw Kivo::SyntaxException(form == DATE ? "Not a valid date" : "Not a valid time", text);
    if (form == DATE)
        return Kivo::DateTime(read.year(), read.month(), read.day());
    // The zone moves the time of day; the day it lands on is not kept.
    Kivo::Int64 seconds = read.hour() * 3600 + read.minute() * 60 + read.second() - tzd;
    seconds = ((seconds % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY;
    return Kivo::DateTime(1970, 1, 1, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60), read.millisecond(), read.microsecond());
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
