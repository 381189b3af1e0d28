#ifndef KIVO_NET_TESTS_SCRIPTEDHTTPSERVER_H
#define KIVO_NET_TESTS_SCRIPTEDHTTPSERVER_H

#include "kivo/net/serversocket.h"
#include "kivo/net/socketimpl.h"
#include "kivo/net/streamsocket.h"
#include "kivo/stringfunctions.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Test
{

// An HTTP peer on an ephemeral loopback port, run by one thread: it reads
// one request at a time (head, then a body framed by Content-Length, by
// chunks, or - for PUT and POST without either - by the end of the
// connection) and answers it with the next scripted reply. A reply may end
// the connection, politely or with a reset. A client that closes a
// connection before a request is complete simply gets the next connection
// accepted. The thread ends after the last reply, or when the server is
// destroyed; every wait is bounded. The text "{port}" in a reply stands
// for the server's own port.
class ScriptedHTTPServer
{
public:
    enum class End
    {
        KEEP,
        CLOSE,
        RESET
    };

    struct Reply
    {
        std::string text;
        End end = End::KEEP;
    };

    struct Request
    {
        std::string text;
        int connection;
    };

    explicit ScriptedHTTPServer(std::vector<Reply> replies)
        : _server(Net::SocketAddress("127.0.0.1", 0)), _replies(std::move(replies)),
          _thread([this] { run(); })
    {
    }

    ~ScriptedHTTPServer()
    {
        _stop = true;
        _thread.join();
    }

    UInt16 port() const { return _server.address().port(); }

    // The requests read so far, in order.
    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

    // Waits (bounded) until n requests have been read; the last one's text.
    std::string request(std::size_t n)
    {
        for (int i = 0; i < 10000 && requests().size() <= n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<Request> all = requests();
        return n < all.size() ? all[n].text : std::string();
    }

    int connections() const { return _connections; }

private:
    void run()
    {
        for (const Reply& reply : _replies)
        {
            std::string request;
            while (!readRequest(request))
            {
                if (!accept())
                    return;
            }
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back({request, _connections});
            }
            std::string text(reply.text);
            for (std::size_t pos; (pos = text.find("{port}")) != std::string::npos;)
                text.replace(pos, 6, std::to_string(port()));
            try
            {
                _socket.sendBytes(text.data(), static_cast<int>(text.size()));
                if (reply.end == End::RESET)
                    _socket.impl()->setLinger(true, 0);
            }
            catch (const Exception&)
            {
            }
            if (reply.end != End::KEEP)
                _socket.close();
        }
    }

    bool accept()
    {
        for (int i = 0; i < 100 && !_stop; ++i)
        {
            if (_server.poll(Timespan(100000), Net::Socket::SELECT_READ))
            {
                _socket = _server.acceptConnection();
                _socket.setReceiveTimeout(Timespan(10, 0));
                _pending.clear();
                ++_connections;
                return true;
            }
        }
        return false;
    }

    // Receives more input into _pending; false at the end of the connection
    // (the socket stays open for a reply to a body that ended it).
    bool receive()
    {
        if (!_socket.impl()->initialized())
            return false;
        char buffer[4096];
        int n = 0;
        try
        {
            n = _socket.receiveBytes(buffer, sizeof(buffer));
        }
        catch (const Exception&)
        {
        }
        if (n <= 0)
            return false;
        _pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Waits until _pending holds the end marker; the position after it.
    bool receiveUntil(const std::string& marker, std::size_t from, std::size_t& end)
    {
        std::size_t pos;
        while ((pos = _pending.find(marker, from)) == std::string::npos)
        {
            if (!receive())
                return false;
        }
        end = pos + marker.size();
        return true;
    }

    bool readRequest(std::string& text)
    {
        std::size_t headEnd = 0;
        if (!receiveUntil("\r\n\r\n", 0, headEnd))
            return false;
        std::string head = _pending.substr(0, headEnd);
        toLowerInPlace(head);
        std::size_t end = headEnd;
        const std::size_t lengthPos = head.find("\r\ncontent-length:");
        if (head.find("transfer-encoding: chunked") != std::string::npos)
        {
            if (_pending.compare(headEnd, 5, "0\r\n\r\n") == 0)
                end = headEnd + 5;
            else if (!receiveUntil("\r\n0\r\n\r\n", headEnd, end))
                return false;
        }
        else if (lengthPos != std::string::npos)
        {
            end = headEnd + std::stoul(head.substr(lengthPos + 17));
            while (_pending.size() < end)
            {
                if (!receive())
                    return false;
            }
        }
        else if (head.compare(0, 4, "put ") == 0 || head.compare(0, 5, "post ") == 0)
        {
            while (receive())
            {
            }
            end = _pending.size();
        }
        text = _pending.substr(0, end);
        _pending.erase(0, end);
        return true;
    }

    Net::ServerSocket _server;
    Net::StreamSocket _socket;
    std::string _pending;
    std::vector<Reply> _replies;
    std::vector<Request> _requests;
    mutable std::mutex _mutex;
    std::atomic<int> _connections{0};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace Test
} // namespace Kivo

#endif
