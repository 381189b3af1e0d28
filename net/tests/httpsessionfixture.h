#ifndef KIVO_NET_TESTS_HTTPSESSIONFIXTURE_H
#define KIVO_NET_TESTS_HTTPSESSIONFIXTURE_H

#include "kivo/net/httpsession.h"
#include "kivo/net/socketimpl.h"
#include "kivo/testsupport/waituntil.h"
#include "loopbackconnection.h"

#include <gtest/gtest.h>

#include <string>

namespace Kivo
{
namespace Test
{

// A session with its protected operations opened for the tests.
class TestSession : public Net::HTTPSession
{
public:
    TestSession() = default;
    explicit TestSession(const Net::StreamSocket& socket) : HTTPSession(socket) {}

    using HTTPSession::attachSocket;
    using HTTPSession::buffered;
    using HTTPSession::close;
    using HTTPSession::connect;
    using HTTPSession::get;
    using HTTPSession::peek;
    using HTTPSession::read;
    using HTTPSession::receive;
    using HTTPSession::refill;
    using HTTPSession::setException;
    using HTTPSession::write;
};

// A session on the accepted end of a loopback connection; the test plays
// the peer through the client socket.
class HTTPSessionTest : public ::testing::Test
{
protected:
    // Sends text from the peer and waits until all of it can be read at the
    // session's end, so that one refill takes all of it.
    void send(const std::string& text)
    {
        ASSERT_EQ(connection.client.sendBytes(text.data(), static_cast<int>(text.size())),
                  static_cast<int>(text.size()));
        ASSERT_TRUE(
            waitUntil([&] { return session.socket().impl()->available() >= static_cast<int>(text.size()); }));
    }

    // Exactly length bytes read through the session, buffered ones first.
    std::string readFromSession(std::size_t length)
    {
        std::string result;
        char buffer[1024];
        while (result.size() < length)
        {
            const int n = session.read(
                buffer, static_cast<std::streamsize>(std::min(sizeof(buffer), length - result.size())));
            if (n <= 0)
                break;
            result.append(buffer, static_cast<std::size_t>(n));
        }
        return result;
    }

    // What the peer receives until the session's end shuts down its sending
    // direction or closes.
    std::string receivedByPeer()
    {
        std::string result;
        char buffer[1024];
        for (int n; (n = connection.client.receiveBytes(buffer, sizeof(buffer))) > 0;)
            result.append(buffer, static_cast<std::size_t>(n));
        return result;
    }

    // Exactly length bytes sent to the peer.
    std::string receivedByPeer(std::size_t length)
    {
        std::string result;
        char buffer[1024];
        while (result.size() < length)
        {
            const int n = connection.client.receiveBytes(
                buffer, static_cast<int>(std::min(sizeof(buffer), length - result.size())));
            if (n <= 0)
                break;
            result.append(buffer, static_cast<std::size_t>(n));
        }
        return result;
    }

    LoopbackConnection<> connection;
    TestSession session{connection.accepted};
};

} // namespace Test
} // namespace Kivo

#endif
