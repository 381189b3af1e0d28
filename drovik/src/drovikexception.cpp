/*
 * Defines the exception types of the library, each with its base class and descriptive text. They
 * all descend from DrovikException, itself a Kivo::LogicException, so one handler for it catches
 * the whole family. Failures tied to reading a message, from a missing parameter to an oversized
 * message, sit one level lower, under DeserializerException.
 */
#include "kivo/drovik/drovikexception.h"

namespace Kivo
{
namespace Drovik
{

// Handlers must go from derived to base: one for DeserializerException placed before one for
// MissingParamException would take its exceptions. A base has to be defined as a type before the
// types that name it.
KIVO_IMPLEMENT_EXCEPTION(DrovikException, Kivo::LogicException, "Drovik Exception")
KIVO_IMPLEMENT_EXCEPTION(TransportException, DrovikException, "Transport error")
KIVO_IMPLEMENT_EXCEPTION(ProtocolException, DrovikException, "Protocol error")
KIVO_IMPLEMENT_EXCEPTION(RemoteException, DrovikException, "Remote Exception")
KIVO_IMPLEMENT_EXCEPTION(SerializerException, DrovikException, "Failed to serialize data")
KIVO_IMPLEMENT_EXCEPTION(DeserializerException, DrovikException, "Failed to deserialize data")
KIVO_IMPLEMENT_EXCEPTION(UnknownTransportException, DrovikException, "Unknown transport identifier")
KIVO_IMPLEMENT_EXCEPTION(UnknownTypeException, DrovikException, "Unknown type identifier")
KIVO_IMPLEMENT_EXCEPTION(UnknownObjectException, DrovikException, "Unknown object identifier")
KIVO_IMPLEMENT_EXCEPTION(ORBDisabledException, DrovikException, "ORB is disabled")
KIVO_IMPLEMENT_EXCEPTION(MissingParamException, DeserializerException,
                         "Failed to deserialize data: missing mandatory parameter")
KIVO_IMPLEMENT_EXCEPTION(InvalidValueException, DeserializerException,
                         "Failed to deserialize data: value outside its type")
KIVO_IMPLEMENT_EXCEPTION(WrongReplyException, DeserializerException,
                         "Failed to deserialize data: reply name doesn't match request name")
KIVO_IMPLEMENT_EXCEPTION(UnexpectedMessageException, DeserializerException, "Unexpected message found")
KIVO_IMPLEMENT_EXCEPTION(MethodNotFoundException, DeserializerException, "Method not found")
KIVO_IMPLEMENT_EXCEPTION(MessageTooLargeException, DeserializerException, "Message too large")

} // namespace Drovik
} // namespace Kivo
