#ifndef KIVO_BENCH_BENCHSUPPORT_H
#define KIVO_BENCH_BENCHSUPPORT_H

// Inputs and naming shared by the benchmarks that set the project beside a
// peer library. A compared benchmark is named "<task>/<input>/kivo:<what>"
// or "<task>/<input>/peer:<what>"; bench/run.sh pairs them by task and
// input and prints the peer's time over ours (above 1: we are faster).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kivo::Bench
{

struct Input
{
    std::string name;
    std::string path; // a file holding the same bytes
    std::string bytes;
};

// The XML documents: "markup" (records with attributes, namespaces,
// entity references and CDATA; 4.6 MB), "markup1k" (the same records, 1 KB),
// "prose" (paragraphs of text), all generated here, and "mime", a real database shipped by the system when
// it is installed.
const std::vector<Input>& xmlDocuments();
// Those of them of at most 64 KB, where what a parse sets up counts.
const std::vector<Input>& smallXmlDocuments();

// Mixed UTF-8 text and ASCII prose generated here, and the real document
// when present.
const std::vector<Input>& textInputs();

using InputBenchmark = std::function<void(benchmark::State&, const Input&)>;

// Registers one benchmark per input, named "<task>/<input>/<side>", timed
// in milliseconds with the input's size as bytes processed.
void registerPerInput(const std::vector<Input>& inputs, const std::string& task, const std::string& side,
                      InputBenchmark run);

// Bytes of heap in use, to measure what a parse keeps.
inline std::int64_t heapInUse()
{
    struct mallinfo2 info = ::mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
}

} // namespace Kivo::Bench

#endif
