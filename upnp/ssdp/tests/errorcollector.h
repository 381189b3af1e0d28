#ifndef KIVO_UPNP_SSDP_TESTS_ERRORCOLLECTOR_H
#define KIVO_UPNP_SSDP_TESTS_ERRORCOLLECTOR_H

#include "kivo/errorhandler.h"
#include "kivo/mutex.h"

#include <string>

namespace Kivo
{
namespace Test
{

// Installs itself as the process-wide error handler for its lifetime and
// keeps the text of every exception passed to it.
class ErrorCollector : public ErrorHandler
{
public:
    ErrorCollector() : _pPrevious(ErrorHandler::set(this)) {}
    ~ErrorCollector() override { ErrorHandler::set(_pPrevious); }

    void onException(const Exception& exc) override { add(exc.displayText()); }
    void onException(const std::exception& exc) override { add(exc.what()); }
    void onUnknownException() override { add("unknown exception"); }

    std::size_t count()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _count;
    }

    std::string text()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _text;
    }

private:
    void add(const std::string& text)
    {
        FastMutex::ScopedLock lock(_mutex);
        ++_count;
        _text += text + "\n";
    }

    ErrorHandler* _pPrevious;
    FastMutex _mutex;
    std::size_t _count = 0;
    std::string _text;
};

} // namespace Test
} // namespace Kivo

#endif
