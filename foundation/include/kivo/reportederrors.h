#ifndef KIVO_REPORTEDERRORS_H
#define KIVO_REPORTEDERRORS_H

#include "kivo/errorhandler.h"

#include <cxxabi.h>

namespace Kivo {

// Calls f at the outermost frame of a thread and hands whatever escapes it
// to the process-wide ErrorHandler instead of ending the process. The unwind
// that ends a thread by pthread_exit passes through.
template <class F>
void callReportingErrors(F&& f)
{
    try
    {
        f();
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

} // namespace Kivo

#endif
