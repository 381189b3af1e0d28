// Base64 text from a peer, decoded through the stream.

#include "fuzzsupport.h"
#include "kivo/base64decoder.h"

#include <sstream>

// Decodes the text in blocks of 512 bytes and drops the output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            Kivo::Base64Decoder decoder(in);
            char buffer[512];
            // A short last block fails the read but leaves its count in gcount, so only an empty
            // read ends the loop.
            while (decoder.read(buffer, sizeof(buffer)) || decoder.gcount() > 0)
            {
            }
        });
    return 0;
}
