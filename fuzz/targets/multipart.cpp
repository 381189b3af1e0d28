// Multipart bodies and URL-encoded forms from a peer.

#include "fuzzsupport.h"
#include "kivo/net/htmlform.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/net/parthandler.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"

#include <sstream>

namespace
{

class Parts : public Kivo::Net::PartHandler
{
public:
    // Reads the part to its end and drops it, so the form's parsing goes through the whole body of
    // each part it hands over.
    void handlePart(const Kivo::Net::MessageHeader&, std::istream& stream) override
    {
        Kivo::NullOutputStream sink;
        Kivo::StreamCopier::copyStream(stream, sink);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo::Net;
    Kivo::Fuzz::Input input(data, size);
    // 0 to 71 characters, one more than the 70 that MIME allows. The same boundary serves the
    // reader below and the form's content type.
    const std::string boundary = input.bytes(input.byte() % 72);
    const std::string body = input.rest();
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            std::istringstream in(body);
            MultipartReader reader(in, boundary);
            // The limit bounds the work on a body that keeps yielding parts.
            for (int parts = 0; parts < 1000 && reader.hasNextPart(); ++parts)
            {
                MessageHeader header;
                reader.nextPart(header);
                Kivo::NullOutputStream sink;
                Kivo::StreamCopier::copyStream(reader.stream(), sink);
            }
        });
    // The same body is loaded once as each type. The guard is inside the loop, so a failure as
    // multipart does not skip the URL-encoded load.
    for (const char* type : {"multipart/form-data; boundary=", "application/x-www-form-urlencoded"})
    {
        Kivo::Fuzz::expectingFailures(
            [&]
            {
                HTTPRequest request(HTTPRequest::HTTP_POST, "/?a=1&b", HTTPMessage::HTTP_1_1);
                // Only the multipart type starts with 'm' and gets the boundary appended.
                request.setContentType(std::string(type) + (type[0] == 'm' ? boundary : ""));
                std::istringstream in(body);
                Parts parts;
                HTMLForm form;
                form.load(request, in, parts);
            });
    }
    return 0;
}
