#ifndef KIVO_NET_TCPSERVERCONNECTION_H
#define KIVO_NET_TCPSERVERCONNECTION_H

#include "kivo/deadline.h"
#include "kivo/net/streamsocket.h"
#include "kivo/runnable.h"
#include "kivo/timespan.h"

#include <memory>

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// Serves one accepted connection; a subclass implements run(). The TCP
// server makes one per connection through its factory, runs it on a worker
// thread and deletes it when run() returns, which closes the connection
// unless the socket is shared elsewhere. A connection with nothing to do
// until its client sends more can instead wait without a thread
// (resumeOnInput): run() is then called again, on any worker, once input
// arrives.
//
// Some of a connection's code runs on the server's own threads, which wait
// for every connection at once: its destructor (the poller and
// the dispatcher delete connections whose wait ran out, whose output
// failed, or that were still waiting at stop), inputWaitExpired,
// inputArrived and PendingOutput::sendSome. Such code must never wait on a peer (a blocking
// send or receive, a poll with a time-out), nor on a lock that another
// thread may hold while it waits on a peer: every other connection would
// wait with it. Work of that kind is handed to a worker (resume the
// connection) or done without waiting (a send that takes what the socket
// takes now, then a close).
class TCPServerConnection : public Runnable
{
public:
    // Output that the server sends for a connection as its socket drains,
    // without a worker (resumeAfterOutput): a file body, say.
    class PendingOutput
    {
    public:
        enum Progress
        {
            DONE,   // everything went out
            MORE,   // the socket takes no more now
            FAILED, // the output cannot be completed
        };
        virtual ~PendingOutput();
        // Sends what the socket takes without waiting; the socket is in
        // non-blocking mode meanwhile. Whichever of the server's threads
        // found room, one at a time: see the rule in the class comment.
        virtual Progress sendSome(int socketFd) = 0;
    };

    // What becomes of a connection whose awaited input has come.
    enum InputAction
    {
        SERVE_INPUT,      // run() on a worker
        AWAIT_MORE_INPUT, // it took the input: wait on, until the same deadline
        DROP_CONNECTION,  // delete it
    };

    // Any thread.
    explicit TCPServerConnection(const StreamSocket& socket);
    // Any thread, once no other uses the connection; on a server, the
    // thread that holds it last (a worker, or the server's own threads:
    // see the class comment).
    ~TCPServerConnection() override;

    // Calls run(); whatever it throws goes to the error handler. The
    // thread that holds the connection (on a server, a worker).
    void start();

    // The server's bookkeeping of the connection: private to the library.
    struct State;

protected:
    // The thread that runs run().
    StreamSocket& socket() { return _socket; }
    // Whether accepted connections of the same server are waiting for a
    // worker; always false for a connection not run by a TCP server. A
    // connection that holds its worker while it has nothing to do gives
    // way to them. Any thread.
    bool connectionsWaiting() const;
    // Called by run() just before it returns: keeps the connection, without
    // a thread, until input arrives on its socket (run() is then called
    // again on a worker) or the timeout passes (the connection is deleted);
    // a timeout of 0 sets no limit.
    // False, with nothing done, for a connection not run by a TCP server:
    // run() then has to wait for the input itself. The thread that runs
    // run().
    bool resumeOnInput(const Timespan& timeout);
    // The same, until the deadline (never: no limit), for a connection that
    // knows when its wait ends.
    bool resumeOnInput(const Deadline& deadline);
    // Called by run() just before it returns: the server sends the output
    // without a worker, so that a slow reader holds none. What the socket
    // takes at once goes out on the worker that ran run(); then the socket
    // waits for room in the server's poller, the one that waits for every
    // connection's input, and each time room comes the server's thread that
    // finds it (the poller's, or a worker looking for input) sends what the
    // socket takes (PendingOutput::sendSome). Once everything went out,
    // run() is called again on a worker; the connection is deleted when the
    // output fails or the client takes nothing for the stall timeout (0: no
    // limit). False, with nothing done, for a connection not run by a TCP
    // server. The thread that runs run().
    bool resumeAfterOutput(std::unique_ptr<PendingOutput> pOutput, const Timespan& stallTimeout);
    // Whether resumeAfterOutput() can be used, and a slot for the output
    // is free: the server bounds the connections it sends for, in total and
    // per client address (TCPServerParams). The slot is held while the
    // returned token lives; null when no slot is free. A connection not run
    // by a TCP server gets an empty token that holds nothing. Any thread.
    std::shared_ptr<void> claimOutputSlot();
    // Whether the connection is run by a TCP server. Any thread.
    bool runByServer() const;
    // Called on the server's poller thread when a wait that resumeOnInput
    // began has run out: a connection whose timeout counts from something
    // that happened meanwhile (output another thread sent on it, say)
    // returns how much longer it waits for input. Zero, the default, has it
    // deleted. Runs on the poller's thread: see the rule in the class
    // comment.
    virtual Timespan inputWaitExpired();
    // Called, on whichever of the server's threads found it, when input has
    // come for a connection that waits (resumeOnInput, or a new one that
    // TCPServerDispatcher::awaitFirstInput keeps): it may take the input
    // itself, without waiting (a handshake, say), and decide what comes
    // next. SERVE_INPUT, the default, runs it. See the rule in the class
    // comment.
    virtual InputAction inputArrived();

private:
    TCPServerConnection(const TCPServerConnection&) = delete;
    TCPServerConnection& operator=(const TCPServerConnection&) = delete;

    StreamSocket _socket;
    std::unique_ptr<State> _pState;
};

} // namespace Net
} // namespace Kivo

#endif
