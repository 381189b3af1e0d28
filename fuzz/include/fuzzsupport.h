#ifndef KIVO_FUZZ_FUZZSUPPORT_H
#define KIVO_FUZZ_FUZZSUPPORT_H

// Helpers the fuzz targets share. A target treats every Kivo::Exception as
// the expected answer to bad input; anything else that escapes (another
// exception, a crash, a sanitizer report, a hang) is a fault.

#include "kivo/errorhandler.h"
#include "kivo/exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Kivo
{
namespace Fuzz
{

// The fuzzer's bytes, taken apart from the front.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

    bool empty() const { return _pos >= _size; }

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }

    // Up to length bytes.
    std::string bytes(std::size_t length)
    {
        const std::size_t n = std::min(length, _size - std::min(_pos, _size));
        std::string result(reinterpret_cast<const char*>(_data + _pos), n);
        _pos += n;
        return result;
    }

    // Everything that is left.
    std::string rest() { return bytes(_size); }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _pos = 0;
};

// Calls f and swallows the exceptions of the library's family: bad input is
// supposed to end in one of them.
template <class F> void expectingFailures(F f)
{
    try
    {
        f();
    }
    catch (const Kivo::Exception&)
    {
    }
}

// The server of a target that plays a peer: made on first use and stopped
// at exit, before the broker and the default thread pool it uses go.
template <class Server> Server& serverUntilExit()
{
    static Server* const pServer = []
    {
        Server* p = new Server;
        std::atexit([] { delete pServer; });
        return p;
    }();
    return *pServer;
}

// Failures on a server's own threads reach the error handler. Bad input
// makes plenty of them, so they are dropped; a broken assertion, a null
// pointer or a failed bugcheck is a fault and ends the run, as does an
// exception from outside the library's family.
class FaultOnlyErrorHandler : public Kivo::ErrorHandler
{
public:
    void onException(const Kivo::Exception& exc) override
    {
        if (dynamic_cast<const Kivo::AssertionViolationException*>(&exc) ||
            dynamic_cast<const Kivo::NullPointerException*>(&exc) ||
            dynamic_cast<const Kivo::BugcheckException*>(&exc))
        {
            fault(exc.displayText());
        }
    }
    void onException(const std::exception& exc) override { fault(exc.what()); }
    void onUnknownException() override { fault("unknown exception"); }

private:
    [[noreturn]] static void fault(const std::string& what)
    {
        std::fprintf(stderr, "fault on a server thread: %s\n", what.c_str());
        std::abort();
    }
};

} // namespace Fuzz
} // namespace Kivo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Kivo::Fuzz::FaultOnlyErrorHandler handler;
    Kivo::ErrorHandler::set(&handler);
    return 0;
}

#endif
