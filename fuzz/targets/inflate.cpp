// Compressed data from a peer: zlib, gzip and lenient zlib streams, read in
// pieces of a size the fuzzer chooses.

#include "fuzzsupport.h"
#include "kivo/inflatingstream.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::InflatingStreamBuf;
    Kivo::Fuzz::Input input(data, size);
    const InflatingStreamBuf::StreamType type = static_cast<InflatingStreamBuf::StreamType>(input.byte() % 3);
    const std::size_t piece = 1 + input.byte() * 37;
    std::istringstream in(input.rest());
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            Kivo::InflatingInputStream inflater(in, type);
            std::string buffer(piece, '\0');
            std::size_t total = 0;
            // Far more than any seed inflates to: a bomb stops here, not in memory.
            while (total < (std::size_t(64) << 20) &&
                   (inflater.read(&buffer[0], std::streamsize(piece)) || inflater.gcount() > 0))
                total += std::size_t(inflater.gcount());
        });
    return 0;
}
