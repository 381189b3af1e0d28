#include "kivo/drovik/schemadatetime.h"

#include "kivo/ascii.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

const Kivo::Int64 SECONDS_PER_DAY = 86400;

// Matches the text against a shape in which 'd' stands for one digit and
// every other character for itself; a zone ("Z", "+hh:mm", "-hh:mm") may
// follow, and after a time's seconds a fraction of one or more digits.
// The date and time parser alone would skip over anything that is not a
// digit; a peer's text must be exactly the form.
void requireShape(const std::string& text, const std::string& shape, bool fraction, const char* form)
{
    const auto fail = [&] { throw Kivo::SyntaxException(std::string("Not a valid ") + form, text); };
    std::string::size_type i = 0;
    for (char c : shape)
    {
        if (i >= text.size() || (c == 'd' ? !Kivo::Ascii::isDigit(text[i]) : text[i] != c))
            fail();
        ++i;
    }
    if (fraction && i < text.size() && text[i] == '.')
    {
        const std::string::size_type digits = ++i;
        while (i < text.size() && Kivo::Ascii::isDigit(text[i]))
            ++i;
        if (i == digits)
            fail();
    }
    const std::string zone = text.substr(i);
    if (zone.empty() || zone == "Z")
        return;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-'))
        fail();
    for (std::string::size_type k = 1; k < 6; ++k)
    {
        if (k == 3 ? zone[k] != ':' : !Kivo::Ascii::isDigit(zone[k]))
            fail();
    }
}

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
    int tzd = 0;
    if (form == DATE)
    {
        requireShape(text, "dddd-dd-dd", false, "date");
        return Kivo::DateTimeParser::parse("%Y-%m-%d", text.substr(0, 10), tzd);
    }
    requireShape(text, "dd:dd:dd", true, "time");
    const Kivo::DateTime read = Kivo::DateTimeParser::parse("%H:%M:%s%z", text, tzd);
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
    value = parse(text, form);
    return true;
}

} // namespace Drovik
} // namespace Kivo
