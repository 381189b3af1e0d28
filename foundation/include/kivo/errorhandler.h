#ifndef KIVO_ERRORHANDLER_H
#define KIVO_ERRORHANDLER_H

#include "kivo/exception.h"
#include "kivo/mutex.h"

#include <exception>

namespace Kivo {

// The process-wide place where code at the outermost frame of a thread
// reports an exception it cannot pass on. The default handler reports
// through the debugger interface; applications install their own with set().
//
// Outermost frames catch Kivo::Exception first, then std::exception, then
// everything, and call the matching handle() form.
class ErrorHandler
{
public:
    ErrorHandler();
    virtual ~ErrorHandler();

    virtual void onUnknownException();
    virtual void onException(const std::exception& exc);
    virtual void onException(const Exception& exc);

    // Pass an exception to the installed handler. Whatever the handler
    // throws is discarded. Callbacks run under one process-wide lock and
    // must not call handle() or set() themselves.
    static void handle(const Exception& exc);
    static void handle(const std::exception& exc);
    static void handle();

    // Installs a handler (not null) and returns the previous one. The caller
    // keeps ownership of both.
    static ErrorHandler* set(ErrorHandler* pHandler);
    static ErrorHandler* get();

protected:
    static ErrorHandler* defaultHandler();

private:
    // The installed handler; call with _mutex held.
    static ErrorHandler* current();

    static ErrorHandler* _pHandler;
    static FastMutex _mutex;
};

} // namespace Kivo

#endif
