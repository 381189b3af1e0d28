#ifndef KIVO_NET_NETEXCEPTION_H
#define KIVO_NET_NETEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo {
namespace Net {

// The networking library's exception family, rooted in an I/O exception so
// that callers can catch networking errors as NetException, as IOException
// or as any Kivo::Exception. Socket errors carry the errno value as code.
KIVO_DECLARE_EXCEPTION(NetException, Kivo::IOException)
KIVO_DECLARE_EXCEPTION(InvalidAddressException, NetException)
KIVO_DECLARE_EXCEPTION(InvalidSocketException, NetException)
KIVO_DECLARE_EXCEPTION(ServiceNotFoundException, NetException)
KIVO_DECLARE_EXCEPTION(ConnectionAbortedException, NetException)
KIVO_DECLARE_EXCEPTION(ConnectionResetException, NetException)
KIVO_DECLARE_EXCEPTION(ConnectionRefusedException, NetException)
KIVO_DECLARE_EXCEPTION(DNSException, NetException)
KIVO_DECLARE_EXCEPTION(HostNotFoundException, DNSException)
KIVO_DECLARE_EXCEPTION(NoAddressFoundException, DNSException)
KIVO_DECLARE_EXCEPTION(InterfaceNotFoundException, NetException)
KIVO_DECLARE_EXCEPTION(NoMessageException, NetException)
KIVO_DECLARE_EXCEPTION(MessageException, NetException)
KIVO_DECLARE_EXCEPTION(MultipartException, MessageException)
KIVO_DECLARE_EXCEPTION(HTTPException, NetException)
KIVO_DECLARE_EXCEPTION(NotAuthenticatedException, HTTPException)
KIVO_DECLARE_EXCEPTION(UnsupportedRedirectException, HTTPException)
KIVO_DECLARE_EXCEPTION(FTPException, NetException)
KIVO_DECLARE_EXCEPTION(SMTPException, NetException)
KIVO_DECLARE_EXCEPTION(POP3Exception, NetException)
KIVO_DECLARE_EXCEPTION(ICMPException, NetException)
KIVO_DECLARE_EXCEPTION(HTMLFormException, NetException)
KIVO_DECLARE_EXCEPTION(WebSocketException, NetException)

} // namespace Net
} // namespace Kivo

#endif
