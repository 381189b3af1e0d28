// One subscriber's callback connection against answers that are prompt,
// too large or trickling: what the exchange reports, whether the device
// ends the connection itself, and when it uses one again.

#include "../src/callbackconnection.h"

#include "kivo/exception.h"
#include "kivo/testsupport/scriptedserver.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using Kivo::UPnP::GENA::CallbackConnection;

namespace
{

// Answers each NOTIFY on a connection with answer: all but its last
// trickled bytes at once, those a byte every 100 ms; then it waits for the
// next NOTIFY on the same connection. It counts connections and tells
// whether the device ended one before the callback's own patience (2 s
// without a request) ran out.
class ScriptedCallback
{
public:
    ScriptedCallback(const std::string& answer, std::size_t trickled)
        : _answer(answer), _trickled(trickled), _connections(0), _endedByDevice(false),
          _server("127.0.0.1", [this](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  { serve(connection, stopping); })
    {
    }

    Kivo::URI url() const { return Kivo::URI(_server.url("/cb")); }
    int connections() const { return _connections; }
    bool endedByDevice() const { return _endedByDevice; }

private:
    void serve(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
    {
        ++_connections;
        try
        {
            std::string input;
            while (awaitRequest(connection, stopping, input))
            {
                const std::size_t atOnce = _answer.size() - _trickled;
                connection.sendBytes(_answer.data(), static_cast<int>(atOnce));
                for (std::size_t i = atOnce; i < _answer.size() && !stopping; ++i)
                {
                    if (connection.poll(Kivo::Timespan(0, 100000), Kivo::Net::Socket::SELECT_READ))
                    {
                        char byte;
                        if (connection.receiveBytes(&byte, 1) <= 0)
                            throw Kivo::IOException("closed");
                        input += byte;
                    }
                    connection.sendBytes(_answer.data() + i, 1);
                }
            }
        }
        catch (const Kivo::Exception&)
        {
            // A close or reset while the callback still had its say.
            _endedByDevice = true;
        }
    }

    // Reads up to the end of the next request's head (the NOTIFYs here
    // have no body); false when the callback's patience ran out. A close
    // by the device throws.
    static bool awaitRequest(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping,
                             std::string& input)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::size_t headEnd;
        while ((headEnd = input.find("\r\n\r\n")) == std::string::npos)
        {
            if (stopping || std::chrono::steady_clock::now() > giveUp)
                return false;
            if (!connection.poll(Kivo::Timespan(0, 100000), Kivo::Net::Socket::SELECT_READ))
                continue;
            char buffer[4096];
            const int received = connection.receiveBytes(buffer, sizeof(buffer));
            if (received <= 0)
                throw Kivo::IOException("closed");
            input.append(buffer, static_cast<std::size_t>(received));
        }
        input.erase(0, headEnd + 4);
        return true;
    }

    const std::string _answer;
    const std::size_t _trickled;
    std::atomic<int> _connections;
    std::atomic<bool> _endedByDevice;
    Kivo::Test::ScriptedServer _server;
};

CallbackConnection::Limits keptAlive(const Kivo::Timespan& answerTimeout = Kivo::Timespan(10, 0))
{
    CallbackConnection::Limits limits;
    limits.keepAlive = true;
    limits.answerTimeout = answerTimeout;
    return limits;
}

CallbackConnection::Limits withoutTimeLimits()
{
    CallbackConnection::Limits limits = keptAlive(Kivo::Timespan(0));
    limits.connectTimeout = Kivo::Timespan(0);
    limits.keepAliveTimeout = Kivo::Timespan(0);
    return limits;
}

CallbackConnection::Limits closedAfterEach(const Kivo::Timespan& answerTimeout)
{
    CallbackConnection::Limits limits;
    limits.answerTimeout = answerTimeout;
    return limits;
}

const std::string EMPTY_OK = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
const std::string SLOW_BODY = "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n" + std::string(30, 'x');

TEST(GENACallbackConnection, AnswersAreBoundedInSizeAndTime)
{
    struct Case
    {
        std::string name;
        CallbackConnection::Limits limits;
        std::string answer;
        std::size_t trickled;
        CallbackConnection::Outcome outcome;
        // The status of an answered exchange.
        int status;
        // The device closed the connection while the callback still held it.
        bool endedByDevice;
        // After two exchanges: 1 when the connection was used again.
        int connections;
    };
    const Case cases[] = {
        {"an empty answer kept alive", keptAlive(), EMPTY_OK, 0, CallbackConnection::Outcome::ANSWERED, 200,
         false, 1},
        {"time-outs of 0 are no limits", withoutTimeLimits(), EMPTY_OK, 0,
         CallbackConnection::Outcome::ANSWERED, 200, false, 1},
        // RFC 9112 section 2.2: a bare LF ends a line, the empty one too.
        {"lines ending in a bare LF", keptAlive(), "HTTP/1.1 200 OK\nContent-Length: 0\n\n", 0,
         CallbackConnection::Outcome::ANSWERED, 200, false, 1},
        {"a bare LF, then CR LF", keptAlive(), "HTTP/1.1 412 Precondition Failed\nContent-Length: 2\n\r\nno",
         0, CallbackConnection::Outcome::ANSWERED, 412, false, 1},
        // No end of the head within 16 KB: given up at the bound, long
        // before the time-out.
        {"a head past the bound", keptAlive(), "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(20000, 'x'), 0,
         CallbackConnection::Outcome::UNANSWERED, 0, true, 2},
        // The status counts; the body is not read, so the connection goes.
        {"a body past the bound", keptAlive(),
         "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + std::string(20000, 'x'), 0,
         CallbackConnection::Outcome::ANSWERED, 200, true, 2},
        // Kept alive, the body must be read whole, and the deadline ends it.
        {"a trickling body kept alive", keptAlive(Kivo::Timespan(0, 500000)), SLOW_BODY, 30,
         CallbackConnection::Outcome::UNANSWERED, 0, true, 2},
        {"a trickling body not kept", closedAfterEach(Kivo::Timespan(0, 500000)), SLOW_BODY, 30,
         CallbackConnection::Outcome::ANSWERED, 200, true, 2},
    };
    const std::string notify = "NOTIFY /cb HTTP/1.1\r\nHOST: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedCallback callback(c.answer, c.trickled);
        CallbackConnection connection(callback.url(), c.limits);
        int status = 0;
        std::string failure;
        EXPECT_EQ(c.outcome, connection.exchange(notify, status, failure)) << failure;
        if (c.outcome == CallbackConnection::Outcome::ANSWERED)
        {
            EXPECT_EQ(c.status, status);
        }
        EXPECT_EQ(c.endedByDevice,
                  Kivo::Test::waitUntil([&] { return callback.endedByDevice(); }, std::chrono::seconds(1)));
        EXPECT_EQ(c.outcome, connection.exchange(notify, status, failure)) << failure;
        EXPECT_EQ(c.connections, callback.connections());
    }
}

} // namespace
