#ifndef KIVO_NET_HTTPSERVERREQUESTWAIT_H
#define KIVO_NET_HTTPSERVERREQUESTWAIT_H

#include "kivo/net/httpchunkedbodyscan.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpserversession.h"

#include "kivo/deadline.h"
#include "kivo/monotonicclock.h"

#include <memory>
#include <optional>
#include <string>

namespace Kivo
{
namespace Net
{

// How a server connection waits for its next request without a thread:
// the deadlines of the head and of the idle time before it, and a request
// put aside while its body comes (awaitBody, awaitChunkedBody), kept out of
// the public header so that it can change without changing the session's
// size for its users.
struct HTTPServerSession::RequestWait
{
    // While a head is awaited: when it must have come; empty otherwise.
    std::optional<Deadline> head;
    // The end of the wait for a next request whose first byte has not
    // come; passed while no next request is awaited.
    Deadline idle = Deadline::at(0);
    // MonotonicClock::now() when the head of the request being read ended;
    // 0 before.
    MonotonicClock::TimeVal bodyStart = 0;
    // MonotonicClock::now() as the call of nextRequest that found the head
    // whole read it, when it read the clock; 0 otherwise.
    MonotonicClock::TimeVal headEnded = 0;
    UInt64 receivedAtBodyStart = 0;
    // A request put aside by awaitBody or awaitChunkedBody, its body's
    // length (sized) or the scan of its framing (chunked), and what came of
    // the body, of which the first bodyRead bytes have been read.
    std::unique_ptr<HTTPRequest> pAwaitedHead;
    Int64 awaitedLength = 0;
    std::unique_ptr<HTTPChunkedBodyScan> pChunkScan;
    std::string body;
    std::size_t bodyRead = 0;
};

} // namespace Net
} // namespace Kivo

#endif
