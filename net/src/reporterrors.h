#ifndef KIVO_NET_SRC_REPORTERRORS_H
#define KIVO_NET_SRC_REPORTERRORS_H

#include "kivo/errorhandler.h"
#include "kivo/exception.h"

#include <exception>

namespace Kivo
{
namespace Net
{

// Runs the operation and hands whatever it throws to the error handler,
// in the handler's form for the kind of exception; nothing leaves.
template <class Operation> void reportErrors(const Operation& operation)
{
    try
    {
        operation();
    }
    catch (const Exception& exc)
    {
        ErrorHandler::handle(exc);
    }
    catch (const std::exception& exc)
    {
        ErrorHandler::handle(exc);
    }
    catch (...)
    {
        ErrorHandler::handle();
    }
}

} // namespace Net
} // namespace Kivo

#endif
