// URNs and unique service names, as SSDP headers and descriptions carry
// them: parsing, and that the canonical text of what was parsed parses back
// to the same URN, field by field, so that equal texts match alike.

#include "kivo/upnp/urn.h"
#include "fuzzsupport.h"
#include "kivo/upnp/uniqueservicename.h"

#include <cstdlib>
#include <iostream>

namespace
{

// Tries the input first as a URN and then as a unique service name, and aborts the process when
// text written from a parsed value does not read back the same. An exception from parsing the
// input itself goes to expectingFailures, while checkRoundTrip catches one from parsing written
// text and makes it fatal.
bool sameFields(const Kivo::UPnP::URN& a, const Kivo::UPnP::URN& b)
{
    return a.type() == b.type() && a.scheme() == b.scheme() && a.uuid() == b.uuid() &&
           a.domain() == b.domain() && a.name() == b.name() && a.version() == b.version() &&
           a.majorVersion() == b.majorVersion() && a.minorVersion() == b.minorVersion() &&
           a.toString() == b.toString();
}

void checkRoundTrip(const Kivo::UPnP::URN& urn, const char* what)
{
    // An empty URN passes unchecked; its text is not parsed back.
    if (urn.empty())
        return;
    const std::string& text = urn.toString();
    try
    {
        const Kivo::UPnP::URN again(text);
        // matches is asked in both directions, so a result that depends on which side asks also
        // counts as a failure.
        if (!sameFields(urn, again) || !urn.matches(again) || !again.matches(urn))
        {
            std::cerr << what << ": \"" << text << "\" reads back as another URN (version "
                      << again.majorVersion() << "." << again.minorVersion() << " instead of "
                      << urn.majorVersion() << "." << urn.minorVersion() << ")\n";
            std::abort();
        }
    }
    catch (const Kivo::Exception& exc)
    {
        std::cerr << what << ": \"" << text << "\" does not parse: " << exc.displayText() << "\n";
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::Input input(data, size);
    const std::string text = input.rest();
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            const Kivo::UPnP::URN urn(text);
            checkRoundTrip(urn, "parsed");
        });
    // Runs apart from the first block, so an exception from the URN constructor does not keep the
    // text from being tried as a service name.
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            const Kivo::UPnP::UniqueServiceName usn(text);
            checkRoundTrip(usn.urn(), "second URN of a USN");
            const std::string usnText = usn.toString();
            // Compares only the written texts, not the fields, and skips an empty text.
            if (!usnText.empty() && Kivo::UPnP::UniqueServiceName(usnText).toString() != usnText)
            {
                std::cerr << "USN \"" << usnText << "\" reads back differently\n";
                std::abort();
            }
        });
    return 0;
}
