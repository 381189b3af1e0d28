// Date and time texts: every predefined format, a format chosen by the
// fuzzer, and the guessing parse.

#include "kivo/datetime.h"
#include "fuzzsupport.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"

// A text that parses is formatted again with the same format, so the formatter sees whatever date
// and time zone offset the parser accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    Fuzz::Input input(data, size);
    // The first byte gives the length of the chosen format, 0 to 23 characters; what follows the
    // format is the text.
    const std::string format = input.bytes(input.byte() % 24);
    const std::string text = input.rest();
    const std::string* const formats[] = {
        &DateTimeFormat::ISO8601_FORMAT,  &DateTimeFormat::ISO8601_FRAC_FORMAT,
        &DateTimeFormat::RFC822_FORMAT,   &DateTimeFormat::RFC1123_FORMAT,
        &DateTimeFormat::HTTP_FORMAT,     &DateTimeFormat::RFC850_FORMAT,
        &DateTimeFormat::RFC1036_FORMAT,  &DateTimeFormat::ASCTIME_FORMAT,
        &DateTimeFormat::SORTABLE_FORMAT, &format};
    DateTime dateTime;
    int tzd = 0;
    for (const std::string* pFormat : formats)
    {
        if (DateTimeParser::tryParse(*pFormat, text, dateTime, tzd))
            (void)DateTimeFormatter::format(dateTime, *pFormat, tzd);
    }
    // No format is passed here, so the parser has to find one itself; the result is written as ISO
    // 8601 with fractions.
    if (DateTimeParser::tryParse(text, dateTime, tzd))
        (void)DateTimeFormatter::format(dateTime, DateTimeFormat::ISO8601_FRAC_FORMAT, tzd);
    // This form returns the date instead of a success flag, so it runs under the guard.
    Fuzz::expectingFailures([&] { (void)DateTimeParser::parse(text, tzd); });
    return 0;
}
