// SOAP 1.1 and 1.2 envelopes and MTOM/XOP multipart messages from a peer,
// read through the SOAP deserializer.

#include "deserializerdriver.h"
#include "kivo/drovik/soap/deserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::Drovik::SOAP::Deserializer;
    return Kivo::Fuzz::fuzzDeserializer<Deserializer>(
        data, size,
        [](Deserializer& deserializer, Kivo::Fuzz::Input& input)
        {
            // Half of the inputs are MTOM messages, with a content type the
            // fuzzer writes.
            const std::string contentType = input.bytes(input.byte() % 128);
            if (!contentType.empty() && (contentType[0] & 1))
            {
                deserializer.enableMTOM(true);
                deserializer.parseContentType(contentType.substr(1));
            }
        });
}
