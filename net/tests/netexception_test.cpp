/*
 * Checks that each network exception carries its fixed name, can be caught as its base types, and
 * builds its message and code from its constructor arguments. A helper rethrows an exception held
 * by base reference and reports whether a handler for a given type takes it, so the tests see the
 * same matching as application code. One test walks a table of default-constructed exceptions, and
 * the other covers texts, codes and a cloned copy.
 */
#include "kivo/net/netexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// Gives false both when another type arrives and when rethrow() returns without throwing, so a
// true result proves that a handler for E matched.
template <class E> bool caughtAs(const Kivo::Exception& exc)
{
    try
    {
        exc.rethrow();
    }
    catch (const E&)
    {
        return true;
    }
    catch (...)
    {
        // Any other exception is the wrong one.
    }
    return false;
}

} // namespace

TEST(NetException, NamesAndPlaceInTheFamily)
{
    const struct
    {
        // Held through the base pointer, so name() and rethrow() must find the concrete type by
        // virtual dispatch.
        std::unique_ptr<Kivo::Exception> pExc;
        const char* name;
    } rows[] = {
        {std::make_unique<NetException>(), "Net Exception"},
        {std::make_unique<InvalidAddressException>(), "Invalid address"},
        {std::make_unique<InvalidSocketException>(), "Invalid socket"},
        {std::make_unique<ServiceNotFoundException>(), "Service not found"},
        {std::make_unique<ConnectionAbortedException>(), "Software caused connection abort"},
        {std::make_unique<ConnectionResetException>(), "Connection reset by peer"},
        {std::make_unique<ConnectionRefusedException>(), "Connection refused"},
        {std::make_unique<DNSException>(), "DNS error"},
        {std::make_unique<HostNotFoundException>(), "Host not found"},
        {std::make_unique<NoAddressFoundException>(), "No address found"},
        {std::make_unique<InterfaceNotFoundException>(), "Interface not found"},
        {std::make_unique<NoMessageException>(), "No message received"},
        {std::make_unique<MessageException>(), "Malformed message"},
        {std::make_unique<MultipartException>(), "Malformed multipart message"},
        {std::make_unique<HTTPException>(), "HTTP Exception"},
        {std::make_unique<NotAuthenticatedException>(), "No authentication information found"},
        {std::make_unique<UnsupportedRedirectException>(), "Unsupported HTTP redirect (protocol change)"},
        {std::make_unique<FTPException>(), "FTP Exception"},
        {std::make_unique<SMTPException>(), "SMTP Exception"},
        {std::make_unique<POP3Exception>(), "POP3 Exception"},
        {std::make_unique<ICMPException>(), "ICMP Exception"},
        {std::make_unique<HTMLFormException>(), "HTML Form Exception"},
        {std::make_unique<WebSocketException>(), "WebSocket Exception"},
    };
    for (const auto& row : rows)
    {
        // Compares the characters; two equal names may lie at different addresses.
        EXPECT_STREQ(row.pExc->name(), row.name);
        EXPECT_TRUE(caughtAs<NetException>(*row.pExc)) << row.name;
        EXPECT_TRUE(caughtAs<Kivo::IOException>(*row.pExc)) << row.name;
    }
    // The table shows only the two common bases; these lines check the intermediate ones, and the
    // last that an unrelated sibling is not caught.
    EXPECT_TRUE(caughtAs<MessageException>(MultipartException("m")));
    EXPECT_TRUE(caughtAs<HTTPException>(NotAuthenticatedException("m")));
    EXPECT_TRUE(caughtAs<DNSException>(HostNotFoundException("example")));
    EXPECT_FALSE(caughtAs<DNSException>(ConnectionResetException("x")));
}

TEST(NetException, MessagesCodesAndCopies)
{
    HostNotFoundException host("example");
    EXPECT_EQ(host.displayText(), "Host not found: example");
    EXPECT_EQ(DNSException("Temporary DNS error while resolving", "example").message(),
              "Temporary DNS error while resolving: example");
    // An empty argument must drop the ": " separator too, not leave it dangling.
    EXPECT_EQ(DNSException("Temporary DNS error while resolving", "").message(),
              "Temporary DNS error while resolving");
    // With a code but no message the display text is the bare name; 10054 shows up in code()
    // alone.
    EXPECT_EQ(NetException(10054).displayText(), "Net Exception");
    EXPECT_EQ(NetException(10054).code(), 10054);

    // The clone belongs to the caller. The original is a temporary that is gone after this
    // statement, so the copy must hold its own message and code.
    std::unique_ptr<Kivo::Exception> pClone(ConnectionRefusedException("peer", 111).clone());
    try
    {
        pClone->rethrow();
        // Reached if rethrow() returns; without it the test would pass with no check made.
        FAIL();
    }
    catch (const ConnectionRefusedException& exc)
    {
        EXPECT_EQ(exc.message(), "peer");
        EXPECT_EQ(exc.code(), 111);
        EXPECT_STREQ(exc.className(), "Kivo::Net::ConnectionRefusedException");
    }
}
