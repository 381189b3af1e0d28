// Runs a fuzz target without the fuzzing engine. Every file named on the
// command line, and every file in a named directory, is passed to the target
// once, after the empty input. With -max_total_time=S it then goes on for S
// seconds with inputs made from those by random byte changes, inserts,
// deletes and splices (the same inputs for the same -seed=N, default 1), so
// a fault that the first changes of a seed reach is found in every run. The
// tests use it to run each target over its seeds and a few seconds past
// them.
//
// A failing input (a crash, a sanitizer report, an abort, a hang beyond
// -timeout=S) is written to <-artifact_prefix>failing-input and printed
// before the process ends.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The input being run, for the handlers that report a failure. Set before
// each run; only read by them.
const Bytes* volatile pCurrent = nullptr;
char failingPath[4096] = "failing-input";

void writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeText(const char* text)
{
    writeAll(STDERR_FILENO, text, std::strlen(text));
}

// Saves and prints the current input. Only calls that are safe in a signal
// handler: it runs from one.
void reportCurrentInput()
{
    const Bytes* pInput = pCurrent;
    if (!pInput)
        return;
    pCurrent = nullptr;
    const int fd = ::open(failingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        writeAll(fd, pInput->data(), pInput->size());
        ::close(fd);
    }
    writeText("\n==== failing input saved as ");
    writeText(failingPath);
    writeText("; its first bytes, escaped:\n");
    static const char HEX[] = "0123456789abcdef";
    const std::size_t shown = std::min<std::size_t>(pInput->size(), 512);
    for (std::size_t i = 0; i < shown; ++i)
    {
        const std::uint8_t byte = (*pInput)[i];
        char escaped[4] = {static_cast<char>(byte), 0, 0, 0};
        if (byte < 0x20 || byte >= 0x7f || byte == '\\')
        {
            escaped[0] = '\\';
            escaped[1] = 'x';
            escaped[2] = HEX[byte >> 4];
            escaped[3] = HEX[byte & 15];
        }
        writeAll(STDERR_FILENO, escaped, escaped[1] ? 4 : 1);
    }
    writeText(shown < pInput->size() ? "...\n" : "\n");
}

void onFatalSignal(int signal)
{
    if (signal == SIGALRM)
        writeText("\n==== the input ran longer than its time-out\n");
    reportCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal == SIGALRM ? SIGABRT : signal);
}

void installReporters()
{
    // Sanitizer reports end in the death callback; an abort (a target's own
    // check, an uncaught exception) and a time-out in the handler.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(reportCurrentInput);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM})
        std::signal(signal, onFatalSignal);
}

void run(const Bytes& input, unsigned timeoutSeconds)
{
    pCurrent = &input;
    ::alarm(timeoutSeconds);
    // A copy of exactly the input's size, so reading past it is caught.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    ::alarm(0);
    pCurrent = nullptr;
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Inputs made from the seeds by a few random changes each.
class Mutator
{
public:
    Mutator(const std::vector<Bytes>& seeds, unsigned seed) : _seeds(seeds), _random(seed)
    {
        std::size_t largest = 0;
        for (const Bytes& s : seeds)
            largest = std::max(largest, s.size());
        _maxSize = std::max<std::size_t>(largest + largest / 2, 256);
    }

    Bytes next()
    {
        Bytes input = _seeds[below(_seeds.size())];
        const std::size_t changes = 1 + below(4);
        for (std::size_t i = 0; i < changes; ++i)
            change(input);
        if (input.size() > _maxSize)
            input.resize(_maxSize);
        return input;
    }

private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(_random() % n); }

    std::uint8_t anyByte()
    {
        // Bytes that parsers look for are tried more often than others.
        static const char SPECIAL[] = "\0\r\n \t:/?#[]@%&=;,.-+<>\"'\\0123456789";
        return below(2) ? std::uint8_t(SPECIAL[below(sizeof(SPECIAL) - 1)]) : std::uint8_t(_random());
    }

    void change(Bytes& input)
    {
        const std::size_t size = input.size();
        switch (below(size == 0 ? 2 : 7))
        {
        case 0: // insert a byte
        case 1:
            input.insert(input.begin() + std::ptrdiff_t(below(size + 1)), anyByte());
            break;
        case 2: // replace a byte
            input[below(size)] = anyByte();
            break;
        case 3: // flip a bit
            input[below(size)] ^= std::uint8_t(1u << below(8));
            break;
        case 4: // delete a run
        {
            const std::size_t at = below(size);
            const std::size_t length = 1 + below(std::min<std::size_t>(size - at, 16));
            input.erase(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + length));
            break;
        }
        case 5: // repeat a run
        {
            const std::size_t at = below(size);
            const std::size_t length = 1 + below(std::min<std::size_t>(size - at, 32));
            const Bytes run(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + length));
            input.insert(input.begin() + std::ptrdiff_t(below(size + 1)), run.begin(), run.end());
            break;
        }
        default: // splice: the front of this input, the back of another seed
        {
            const Bytes& other = _seeds[below(_seeds.size())];
            input.resize(below(size + 1));
            const std::size_t from = below(other.size() + 1);
            input.insert(input.end(), other.begin() + std::ptrdiff_t(from), other.end());
            break;
        }
        }
    }

    const std::vector<Bytes>& _seeds;
    std::mt19937_64 _random;
    std::size_t _maxSize;
};

// "-name=value" options of the fuzzing engine's kind.
bool option(const char* arg, const char* name, std::string& value)
{
    const std::size_t length = std::strlen(name);
    if (arg[0] != '-' || std::strncmp(arg + 1, name, length) != 0 || arg[1 + length] != '=')
        return false;
    value = arg + 2 + length;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    unsigned seconds = 0;
    unsigned seed = 1;
    unsigned timeout = 20;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
    {
        std::string value;
        if (option(argv[i], "max_total_time", value))
            seconds = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (option(argv[i], "seed", value))
            seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (option(argv[i], "timeout", value))
            timeout = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        else if (option(argv[i], "artifact_prefix", value))
            std::snprintf(failingPath, sizeof(failingPath), "%sfailing-input", value.c_str());
        else if (std::filesystem::is_directory(argv[i]))
        {
            std::vector<std::filesystem::path> entries;
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            {
                if (entry.is_regular_file())
                    entries.push_back(entry.path());
            }
            std::sort(entries.begin(), entries.end());
            files.insert(files.end(), entries.begin(), entries.end());
        }
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty())
    {
        std::fprintf(stderr,
                     "usage: %s [-max_total_time=S] [-seed=N] [-timeout=S] [-artifact_prefix=P] "
                     "<file or directory>...\n",
                     argv[0]);
        return 2;
    }
    installReporters();

    // The empty input first: a peer that sends nothing is the first case of all.
    std::vector<Bytes> seeds{Bytes()};
    std::printf("(empty input)\n");
    std::fflush(stdout);
    run(seeds.back(), timeout);
    for (const auto& path : files)
    {
        seeds.push_back(readFile(path));
        std::printf("%s (%zu bytes)\n", path.c_str(), seeds.back().size());
        std::fflush(stdout);
        run(seeds.back(), timeout);
    }
    std::printf("%zu inputs ran\n", seeds.size());

    if (seconds > 0)
    {
        Mutator mutator(seeds, seed);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        unsigned long runs = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            run(mutator.next(), timeout);
            ++runs;
        }
        std::printf("%lu changed inputs ran in %u s (seed %u)\n", runs, seconds, seed);
    }
    return 0;
}
