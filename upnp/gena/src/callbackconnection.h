#ifndef KIVO_UPNP_GENA_CALLBACKCONNECTION_H
#define KIVO_UPNP_GENA_CALLBACKCONNECTION_H

#include "kivo/deadline.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/streamsocket.h"
#include "kivo/timespan.h"
#include "kivo/types.h"
#include "kivo/uri.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// The connection to one subscriber's callback, over which its
// notifications go one at a time. Every step is bounded, so a dead or
// trickling subscriber holds the thread that delivers to it for a bounded
// time only: the connect by its own short time-out, the answer by a
// deadline and a size. Only the status line and header of the answer
// matter; a kept-alive connection is reused only when the answer's body
// has a length and has been read whole.
class CallbackConnection
{
public:
    // A time-out of 0 is no limit, in each of them.
    struct Limits
    {
        // Connecting to a host that is gone: no answer to a SYN ever comes.
        // Cut to the answer's time-out when that is shorter.
        Kivo::Timespan connectTimeout{3, 0};
        // From the first byte written to the end of the answer.
        Kivo::Timespan answerTimeout{10, 0};
        // The answer to a NOTIFY carries nothing of use: status and header,
        // an empty body as a rule.
        std::size_t maxAnswer = 16384;
        bool keepAlive = false;
        // How long a kept-alive connection may lie idle and still be used.
        Kivo::Timespan keepAliveTimeout{8, 0};
    };

    enum class Outcome
    {
        // The subscriber answered (whatever the status).
        ANSWERED,
        // Nothing of the request left: it can be sent again.
        NOT_SENT,
        // Written, at least in part, but no whole answer came: it may have
        // reached the subscriber, so it must not be sent again.
        UNANSWERED
    };

    CallbackConnection(const Kivo::URI& callback, const Limits& limits);
    ~CallbackConnection();

    CallbackConnection(const CallbackConnection&) = delete;
    CallbackConnection& operator=(const CallbackConnection&) = delete;

    const Kivo::URI& callback() const { return _callback; }

    // Sends one request (head and body as written) and reads the answer.
    // status receives the answer's status, failure what went wrong.
    Outcome exchange(const std::string& request, int& status, std::string& failure);

private:
    // A kept-alive connection that the subscriber has closed (or sent
    // something unasked on) is given up before anything is written to it.
    bool reusable();
    void open();
    void close();
    // Reads the answer until its head (and, to keep the connection, its
    // body) is in, within the deadline and the size bound; false with
    // failure set when it did not come whole.
    bool readAnswer(Kivo::Deadline deadline, int& status, std::string& failure);
    // Waits until the socket is ready for mode; false once the deadline
    // has passed.
    bool waitReady(Kivo::Deadline deadline, int mode);

    const Kivo::URI _callback;
    const Limits _limits;
    std::unique_ptr<Kivo::Net::StreamSocket> _pSocket;
    // MonotonicClock::now() when the last answer was read.
    Kivo::MonotonicClock::TimeVal _idleSince;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
