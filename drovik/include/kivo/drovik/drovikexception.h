#ifndef KIVO_DROVIK_DROVIKEXCEPTION_H
#define KIVO_DROVIK_DROVIKEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

// The remote-object framework's exception family. Everything the framework
// itself detects is one of these, so a client that catches DrovikException
// catches every framework failure; the family is a logic exception because
// most of its members mean that two sides disagree about a contract.
KIVO_DECLARE_EXCEPTION(DrovikException, Kivo::LogicException)
KIVO_DECLARE_EXCEPTION(TransportException, DrovikException)
KIVO_DECLARE_EXCEPTION(ProtocolException, DrovikException)
// The peer answered with a fault message.
KIVO_DECLARE_EXCEPTION(RemoteException, DrovikException)
KIVO_DECLARE_EXCEPTION(SerializerException, DrovikException)
// Malformed or unexpected input met while reading a message.
KIVO_DECLARE_EXCEPTION(DeserializerException, DrovikException)
KIVO_DECLARE_EXCEPTION(UnknownTransportException, DrovikException)
KIVO_DECLARE_EXCEPTION(UnknownTypeException, DrovikException)
KIVO_DECLARE_EXCEPTION(UnknownObjectException, DrovikException)
// The object request broker has been shut down.
KIVO_DECLARE_EXCEPTION(ORBDisabledException, DrovikException)
KIVO_DECLARE_EXCEPTION(MissingParamException, DeserializerException)
// A value whose text lies outside its type's lexical space; the message
// names the element, the argument is the text as received.
KIVO_DECLARE_EXCEPTION(InvalidValueException, DeserializerException)
KIVO_DECLARE_EXCEPTION(WrongReplyException, DeserializerException)
KIVO_DECLARE_EXCEPTION(UnexpectedMessageException, DeserializerException)
KIVO_DECLARE_EXCEPTION(MethodNotFoundException, DeserializerException)
// A message larger than the reader's size limit; a server answers it as too
// large instead of as a fault.
KIVO_DECLARE_EXCEPTION(MessageTooLargeException, DeserializerException)

} // namespace Drovik
} // namespace Kivo

#endif
