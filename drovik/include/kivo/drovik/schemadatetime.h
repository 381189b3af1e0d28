#ifndef KIVO_DROVIK_SCHEMADATETIME_H
#define KIVO_DROVIK_SCHEMADATETIME_H

#include "kivo/datetime.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// The text forms of the XML Schema types xs:date and xs:time for a value
// held in a DateTime, for members whose generated annotation says
// schemaType=date or schemaType=time: a peer that checks its schema takes
// "1990-01-02" and "13:14:15Z", never a whole date and time.
//
// A date is written as the calendar day of the value ("YYYY-MM-DD"); a time
// as its time of day in UTC ("hh:mm:ss", a fraction when there is one, and
// "Z"). Reading takes the lexical spaces of xs:date and xs:time (white space
// collapsed, "24:00:00" as midnight), the zone being applied to a time and
// ignored for a date (a date names a day, not an instant). A time reads
// into 1970-01-01.
class SchemaDateTime
{
public:
    enum Form
    {
        DATE,
        TIME
    };

    static std::string format(const Kivo::DateTime& value, Form form);

    // Throws Kivo::SyntaxException for text that is not the form.
    static Kivo::DateTime parse(const std::string& text, Form form);

    static void serialize(const std::string& name, const Kivo::DateTime& value, Form form, Serializer& ser);

    // Returns false when an optional value is absent; leaves value untouched
    // then and when the text does not parse, which throws
    // InvalidValueException naming the element.
    static bool deserialize(const std::string& name, bool isMandatory, Form form, Deserializer& deser,
                            Kivo::DateTime& value);
};

} // namespace Drovik
} // namespace Kivo

#endif
