#include "kivo/errorhandler.h"

#include "kivo/bugcheck.h"
#include "kivo/singletonholder.h"

namespace Kivo
{

// Static initialisation order within this file is the order of definition:
// the lock first, then the handler, which creates the default handler.
FastMutex ErrorHandler::_mutex;
ErrorHandler* ErrorHandler::_pHandler = ErrorHandler::defaultHandler();

ErrorHandler::ErrorHandler() = default;

ErrorHandler::~ErrorHandler() = default;

void ErrorHandler::onUnknownException()
{
    KIVO_BREAK_MSG("unknown exception");
}

void ErrorHandler::onException(const std::exception& exc)
{
    KIVO_BREAK_MSG(exc.what());
}

void ErrorHandler::onException(const Exception& exc)
{
    KIVO_BREAK_MSG(exc.what());
}

void ErrorHandler::handle(const Exception& exc)
{
    FastMutex::ScopedLock lock(_mutex);
    try
    {
        current()->onException(exc);
    }
    catch (...)
    {
        // The handler itself failed: there is nowhere left to report to.
    }
}

void ErrorHandler::handle(const std::exception& exc)
{
    FastMutex::ScopedLock lock(_mutex);
    try
    {
        current()->onException(exc);
    }
    catch (...)
    {
        // The handler itself failed: there is nowhere left to report to.
    }
}

void ErrorHandler::handle()
{
    FastMutex::ScopedLock lock(_mutex);
    try
    {
        current()->onUnknownException();
    }
    catch (...)
    {
        // The handler itself failed: there is nowhere left to report to.
    }
}

ErrorHandler* ErrorHandler::set(ErrorHandler* pHandler)
{
    KIVO_ASSERT_NOT_NULL(pHandler);
    FastMutex::ScopedLock lock(_mutex);
    ErrorHandler* pOld = current();
    _pHandler = pHandler;
    return pOld;
}

ErrorHandler* ErrorHandler::get()
{
    FastMutex::ScopedLock lock(_mutex);
    return current();
}

ErrorHandler* ErrorHandler::current()
{
    // A static object of another library may report before this file's
    // statics are initialised; it then reaches the default handler.
    if (!_pHandler)
        _pHandler = defaultHandler();
    return _pHandler;
}

ErrorHandler* ErrorHandler::defaultHandler()
{
    static SingletonHolder<ErrorHandler> holder;
    return holder.get();
}

} // namespace Kivo
