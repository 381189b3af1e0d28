/*
 * Turns the exception being handled into a fault reply.
 */
#include "kivo/drovik/methodhandler.h"

#include "kivo/drovik/serializer.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/exception.h"

#include <exception>

namespace Kivo
{
namespace Drovik
{

MethodHandler::MethodHandler() = default;

MethodHandler::~MethodHandler() = default;

// Call it only while an exception is being handled: the bare throw raises that one again to sort
// it by type, and with none current it ends the program. Kivo exceptions are sent as they are,
// others wrapped in one.
void MethodHandler::sendFault(ServerTransport& transport, const std::string& methodName)
{
    try
    {
        throw;
    }
    catch (Kivo::Exception& exc)
    {
        transport.sendReply(SerializerBase::MESSAGE_FAULT).serializeFaultMessage(methodName, exc);
    }
    catch (std::exception& exc)
    {
        Kivo::Exception wrapped(exc.what());
        transport.sendReply(SerializerBase::MESSAGE_FAULT).serializeFaultMessage(methodName, wrapped);
    }
    catch (...)
    {
        Kivo::Exception wrapped("Unknown Exception");
        transport.sendReply(SerializerBase::MESSAGE_FAULT).serializeFaultMessage(methodName, wrapped);
    }
}

} // namespace Drovik
} // namespace Kivo
