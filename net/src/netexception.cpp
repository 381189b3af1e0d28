/*
 * Defines the networking exception classes, one macro line each, with a class, its base and a
 * text. They form a tree under NetException, which itself derives from Kivo::IOException.
 * DNSException, MessageException and HTTPException head smaller branches, and the other direct
 * children of NetException stand alone. A handler for a base class also catches what hangs below
 * it, so a catch for DNSException takes HostNotFoundException and NoAddressFoundException as well.
 */
#include "kivo/net/netexception.h"

namespace Kivo
{
namespace Net
{

// The second argument is the base that catch clauses match, so moving a class changes which
// handlers see it. Each base must be complete before a class derives from it.
KIVO_IMPLEMENT_EXCEPTION(NetException, Kivo::IOException, "Net Exception")
KIVO_IMPLEMENT_EXCEPTION(InvalidAddressException, NetException, "Invalid address")
KIVO_IMPLEMENT_EXCEPTION(InvalidSocketException, NetException, "Invalid socket")
KIVO_IMPLEMENT_EXCEPTION(ServiceNotFoundException, NetException, "Service not found")
KIVO_IMPLEMENT_EXCEPTION(ConnectionAbortedException, NetException, "Software caused connection abort")
KIVO_IMPLEMENT_EXCEPTION(ConnectionResetException, NetException, "Connection reset by peer")
KIVO_IMPLEMENT_EXCEPTION(ConnectionRefusedException, NetException, "Connection refused")
KIVO_IMPLEMENT_EXCEPTION(DNSException, NetException, "DNS error")
KIVO_IMPLEMENT_EXCEPTION(HostNotFoundException, DNSException, "Host not found")
KIVO_IMPLEMENT_EXCEPTION(NoAddressFoundException, DNSException, "No address found")
KIVO_IMPLEMENT_EXCEPTION(InterfaceNotFoundException, NetException, "Interface not found")
KIVO_IMPLEMENT_EXCEPTION(NoMessageException, NetException, "No message received")
KIVO_IMPLEMENT_EXCEPTION(MessageException, NetException, "Malformed message")
KIVO_IMPLEMENT_EXCEPTION(MultipartException, MessageException, "Malformed multipart message")
KIVO_IMPLEMENT_EXCEPTION(HTTPException, NetException, "HTTP Exception")
KIVO_IMPLEMENT_EXCEPTION(NotAuthenticatedException, HTTPException, "No authentication information found")
KIVO_IMPLEMENT_EXCEPTION(UnsupportedRedirectException, HTTPException,
                         "Unsupported HTTP redirect (protocol change)")
KIVO_IMPLEMENT_EXCEPTION(FTPException, NetException, "FTP Exception")
KIVO_IMPLEMENT_EXCEPTION(SMTPException, NetException, "SMTP Exception")
KIVO_IMPLEMENT_EXCEPTION(POP3Exception, NetException, "POP3 Exception")
KIVO_IMPLEMENT_EXCEPTION(ICMPException, NetException, "ICMP Exception")
KIVO_IMPLEMENT_EXCEPTION(HTMLFormException, NetException, "HTML Form Exception")
KIVO_IMPLEMENT_EXCEPTION(WebSocketException, NetException, "WebSocket Exception")

} // namespace Net
} // namespace Kivo
