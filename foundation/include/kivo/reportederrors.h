#ifndef KIVO_REPORTEDERRORS_H
#define KIVO_REPORTEDERRORS_H

#include "kivo/errorhandler.h"

#include <cxxabi.h>

namespace Kivo
{

// Hands the exception being handled to the matching ErrorHandler::handle()
// form. Call it only inside a catch block, where an error cannot be passed on
// (a destructor, a thread's outermost frame, a callback from C code). The
// unwind that ends a thread by pthread_exit passes through.
inline void reportCurrentException()
{
    try
    {
        throw;
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (Exception& exc)
    {
        ErrorHandler::handle(exc);
    }
    catch (std::exception& exc)
    {
        ErrorHandler::handle(exc);
    }
    catch (...)
    {
        ErrorHandler::handle();
    }
}

// Calls f at the outermost frame of a thread and hands whatever escapes it
// to the process-wide ErrorHandler instead of ending the process.
template <class F> void callReportingErrors(F&& f)
{
    try
    {
        f();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

} // namespace Kivo

#endif
