// URIs: parsing, and that what toString writes parses back to an equal URI,
// also after normalising and after resolving against a base. The input is a
// URI, optionally followed by a line with a reference that is resolved
// against it ("g" without one).

#include "kivo/uri.h"
#include "fuzzsupport.h"

#include <cstdlib>
#include <iostream>

namespace
{

void checkRoundTrip(const Kivo::URI& uri, const char* what)
{
    const std::string text = uri.toString();
    Kivo::URI again;
    try
    {
        again = Kivo::URI(text);
    }
    catch (const Kivo::Exception& exc)
    {
        std::cerr << what << ": \"" << text << "\" does not parse: " << exc.displayText() << "\n";
        std::abort();
    }
    if (again != uri || again.getHost() != uri.getHost() || again.toString() != text)
    {
        std::cerr << what << ": \"" << text << "\" reads back as \"" << again.toString() << "\"\n";
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::Input input(data, size);
    const std::string whole = input.rest();
    const std::size_t newline = whole.find('\n');
    const std::string text = whole.substr(0, newline);
    const std::string reference = newline == std::string::npos ? "g" : whole.substr(newline + 1);
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            Kivo::URI uri(text);
            checkRoundTrip(uri, "parsed");
            Kivo::URI normalized(uri);
            normalized.normalize();
            checkRoundTrip(normalized, "normalized");
            Kivo::URI base("http://user@host:8080/a/b/c?q#f");
            base.resolve(uri);
            checkRoundTrip(base, "resolved");
            std::vector<std::string> segments;
            uri.getPathSegments(segments);
            (void)uri.getPathEtc();
            (void)uri.getQuery();
        });
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            Kivo::URI base(text);
            base.resolve(reference);
            checkRoundTrip(base, "resolved against it");
        });
    return 0;
}
