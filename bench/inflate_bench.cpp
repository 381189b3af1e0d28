// Inflating the XML documents compressed with zlib: the inflating stream
// read to its end against zlib's one-call uncompress into a buffer of the
// known size.

#include "kivo/inflatingstream.h"
#include "kivo/memorystream.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{

using Kivo::Bench::Input;

// Compresses in one call: the string first gets compressBound's worst-case size, compress2
// overwrites size with the count it really wrote, and the final resize cuts the unused tail. The
// result carries the zlib header and trailer, which is why the stream below is opened as
// STREAM_ZLIB.
std::string compressed(const std::string& data)
{
    std::string out(compressBound(uLong(data.size())), '\0');
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// The initializer runs before main, so the benchmarks are registered by the time they are looked
// up.
const bool registered = []
{
    using Kivo::Bench::registerPerInput;
    const auto& documents = Kivo::Bench::xmlDocuments();
    registerPerInput(documents, "Inflate", "kivo:InflatingInputStream",
                     [](benchmark::State& state, const Input& input)
                     {
                         // Compressed once, ahead of the loop, so that the timing covers inflating
                         // alone.
                         const std::string data = compressed(input.bytes);
                         std::vector<char> buffer(64 * 1024);
                         for (auto _ : state)
                         {
                             // The compressed bytes are read where they lie, as
                             // uncompress reads them.
                             Kivo::MemoryInputStream istr(data.data(), std::streamsize(data.size()));
                             // Both streams are made anew in each iteration, since a stream read
                             // to its end has nothing left to give.
                             Kivo::InflatingInputStream inflater(istr, Kivo::InflatingStreamBuf::STREAM_ZLIB);
                             std::size_t total = 0;
                             // A short last read sets the fail state yet still delivers octets, so
                             // gcount has to be asked too. With 150000 octets the reads give
                             // 65536, 65536 and 18928; the third converts to false but is counted,
                             // and the fourth gives 0 and ends the loop.
                             while (inflater.read(buffer.data(), std::streamsize(buffer.size())) ||
                                    inflater.gcount())
                                 total += std::size_t(inflater.gcount());
                             if (total != input.bytes.size())
                                 state.SkipWithError("inflated size differs");
                             benchmark::DoNotOptimize(total);
                         }
                     });
    registerPerInput(documents, "Inflate", std::string("peer:zlib-") + zlibVersion(),
                     [](benchmark::State& state, const Input& input)
                     {
                         const std::string data = compressed(input.bytes);
                         std::vector<Bytef> out(input.bytes.size());
                         for (auto _ : state)
                         {
                             // Set again in each iteration because uncompress takes the buffer's
                             // capacity in size and leaves the inflated length there.
                             uLongf size = uLongf(out.size());
                             if (uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                                            uLong(data.size())) != Z_OK)
                                 state.SkipWithError("uncompress failed");
                             benchmark::DoNotOptimize(out.data());
                         }
                     });
    return true;
}();

} // namespace
