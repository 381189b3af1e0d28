// MD5, SHA-1 and deflate throughput, each beside OpenSSL (when installed),
// the system's own tool or raw zlib on the same data, so the numbers can be
// read side by side.

#include "kivo/deflatingstream.h"
#include "kivo/md5engine.h"
#include "kivo/sha1engine.h"
#include "kivo/testsupport/externaltool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#if defined(KIVO_BENCH_OPENSSL)
#include <openssl/crypto.h>
#include <openssl/evp.h>
#endif

namespace
{

const std::size_t DATA_SIZE = 16 * 1024 * 1024;

// Words drawn at random: compresses about as well as ordinary text.
const std::string& benchData()
{
    static const std::string data = []
    {
        static const char* words[] = {"kivo ", "stream ", "digest ", "buffer ", "zlib ", "of ", "the ", "\n"};
        std::mt19937 gen(42);
        std::string text;
        text.reserve(DATA_SIZE + 16);
        while (text.size() < DATA_SIZE)
            text += words[gen() % 8];
        text.resize(DATA_SIZE);
        return text;
    }();
    return data;
}

// The same data in a file for the tools; removed at exit.
const std::string& benchFile()
{
    struct File
    {
        std::string path;
        File()
        {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-bench-" + std::to_string(::getpid());
            std::ofstream(path, std::ios::binary) << benchData();
        }
        ~File() { std::remove(path.c_str()); }
    };
    static const File file;
    return file.path;
}

template <class Engine> void digestWithKivo(benchmark::State& state)
{
    const std::string& data = benchData();
    Engine engine;
    for (auto _ : state)
    {
        engine.update(data);
        benchmark::DoNotOptimize(engine.digest().data());
    }
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * Kivo::Int64(data.size()));
}

#if defined(KIVO_BENCH_OPENSSL)
// OpenSSL's libcrypto through its EVP interface with the default provider,
// the digest fetched once: what it runs on this CPU (SHA extensions, AVX2
// or SSSE3 where it finds them) on the same data.
void digestWithOpenSSL(benchmark::State& state, const char* name)
{
    const std::string& data = benchData();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state)
    {
        if (!EVP_DigestInit_ex(context, md, nullptr) ||
            !EVP_DigestUpdate(context, data.data(), data.size()) ||
            !EVP_DigestFinal_ex(context, digest, &length))
        {
            state.SkipWithError("OpenSSL digest failed");
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * Kivo::Int64(data.size()));
}
#endif

// "<digest>/16MiB/kivo:..." beside "<digest>/16MiB/peer:openssl-<version>-EVP".
const bool registered = []
{
    benchmark::RegisterBenchmark("MD5/16MiB/kivo:MD5Engine", digestWithKivo<Kivo::MD5Engine>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SHA1/16MiB/kivo:SHA1Engine", digestWithKivo<Kivo::SHA1Engine>)
        ->Unit(benchmark::kMillisecond);
#if defined(KIVO_BENCH_OPENSSL)
    const std::string peer =
        std::string("/16MiB/peer:openssl-") + OpenSSL_version(OPENSSL_VERSION_STRING) + "-EVP";
    benchmark::RegisterBenchmark(("MD5" + peer).c_str(), digestWithOpenSSL, "MD5")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SHA1" + peer).c_str(), digestWithOpenSSL, "SHA1")
        ->Unit(benchmark::kMillisecond);
#endif
    return true;
}();

// A whole run of the tool, start-up included (small beside 16 MiB of data).
void BM_Tool(benchmark::State& state, const char* tool)
{
    if (!Kivo::Test::haveCommand(tool))
    {
        state.SkipWithError("tool not installed");
        return;
    }
    const std::string command = std::string(tool) + " " + Kivo::Test::shellQuote(benchFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(Kivo::Test::runCommand(command));
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * Kivo::Int64(benchData().size()));
}
BENCHMARK_CAPTURE(BM_Tool, md5sum, "md5sum")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tool, sha1sum, "sha1sum")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DeflatingOutputStream(benchmark::State& state)
{
    const std::string& data = benchData();
    const int level = int(state.range(0));
    std::size_t compressed = 0;
    for (auto _ : state)
    {
        std::ostringstream out;
        Kivo::DeflatingOutputStream deflater(out, Kivo::DeflatingStreamBuf::STREAM_ZLIB, level);
        deflater.write(data.data(), std::streamsize(data.size()));
        deflater.close();
        compressed = out.str().size();
    }
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * Kivo::Int64(data.size()));
    state.counters["ratio"] = double(data.size()) / double(compressed);
}
BENCHMARK(BM_DeflatingOutputStream)->Arg(1)->Arg(Z_DEFAULT_COMPRESSION)->Unit(benchmark::kMillisecond);

// zlib on its own, one call over the whole buffer: the floor for the stream.
void BM_RawZlibCompress(benchmark::State& state)
{
    const std::string& data = benchData();
    const int level = int(state.range(0));
    std::vector<Bytef> out(compressBound(uLong(data.size())));
    uLongf compressed = 0;
    for (auto _ : state)
    {
        compressed = uLongf(out.size());
        if (compress2(out.data(), &compressed, reinterpret_cast<const Bytef*>(data.data()),
                      uLong(data.size()), level) != Z_OK)
        {
            state.SkipWithError("compress2 failed");
            break;
        }
    }
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * Kivo::Int64(data.size()));
    state.counters["ratio"] = double(data.size()) / double(compressed);
}
BENCHMARK(BM_RawZlibCompress)->Arg(1)->Arg(Z_DEFAULT_COMPRESSION)->Unit(benchmark::kMillisecond);

} // namespace
