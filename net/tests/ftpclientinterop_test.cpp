// Our FTP client against a real FTP server on the loopback interface.

#include "kivo/net/ftpclientsession.h"
#include "kivo/net/ftpstreamfactory.h"
#include "kivo/streamcopier.h"
#include "kivo/uri.h"
#include "peerservers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::FTPPeer;

namespace
{

// Reads to the end of the stream, that is until the data connection is closed.
std::string readAll(std::istream& istr)
{
    std::string text;
    StreamCopier::copyToString(istr, text);
    return text;
}

class FTPClientWithFTPServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KIVO_REQUIRE_PEER(peer);
        pSession.reset(new FTPClientSession("127.0.0.1", peer.port()));
        pSession->setTimeout(Timespan(10, 0));
        pSession->login("anonymous", "tester@example.org");
    }

    // Declared before the session, so that it is destroyed after it and the session can still say
    // goodbye to a running server.
    FTPPeer peer;
    std::unique_ptr<FTPClientSession> pSession;
};

} // namespace

// Passive means that the server listens for the data connection, active that the client does;
// extended picks the newer command of each pair.
TEST_F(FTPClientWithFTPServerTest, DownloadsInEveryDataConnectionMode)
{
    const struct
    {
        const char* name;
        bool passive;
        bool extended;
    } rows[] = {
        {"EPSV", true, true},
        {"PASV", true, false},
        {"EPRT", false, true},
        {"PORT", false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        pSession->setPassive(row.passive, row.extended);
        EXPECT_EQ(readAll(pSession->beginDownload("pub/hello.txt")), FTPPeer::HELLO);
        EXPECT_NO_THROW(pSession->endDownload()) << peer.log();
    }
    // Shows that the extended active command really went out, and that the row did not pass
    // through PORT alone.
    EXPECT_NE(peer.log().find("EPRT |1|127.0.0.1|"), std::string::npos);
}

TEST_F(FTPClientWithFTPServerTest, RoundTripsBinaryData)
{
    // As 131 is odd, each full block of 256 bytes holds every byte value, CR and LF among them, so
    // a text conversion would show. The shifted part makes neighbouring blocks differ, so a lost
    // or swapped one shows too.
    std::string data;
    for (int i = 0; i < 300000; ++i)
        data += static_cast<char>((i * 131) ^ (i >> 8));
    pSession->beginUpload("incoming/round.bin") << data;
    // Ends the transfer before the file is fetched again.
    pSession->endUpload();
    EXPECT_EQ(readAll(pSession->beginDownload("incoming/round.bin")), data);
    pSession->endDownload();
}

TEST_F(FTPClientWithFTPServerTest, AbortsATransferAndGoesOn)
{
    std::istream& big = pSession->beginDownload("pub/big.bin");
    char start[8192];
    // Only 8192 bytes are taken, so the abort meets a transfer whose stream is still open.
    big.read(start, sizeof(start));
    ASSERT_EQ(big.gcount(), std::streamsize(sizeof(start)));
    EXPECT_NO_THROW(pSession->abort()) << peer.log();
    // The abort has already ended the transfer, so this must neither fail nor wait for another
    // reply.
    EXPECT_NO_THROW(pSession->endDownload());
    // The dialogue is in step: the next commands get their own replies.
    EXPECT_EQ(pSession->systemType(), "UNIX Type: L8");
    EXPECT_EQ(readAll(pSession->beginDownload("pub/hello.txt")), FTPPeer::HELLO);
    pSession->endDownload();
    // Stray bytes around the abort would have reached the server as a command it does not know.
    EXPECT_EQ(peer.log().find("Unknown command"), std::string::npos) << peer.log();
}

TEST_F(FTPClientWithFTPServerTest, OpensFTPURIs)
{
    // The factory opens a session of its own, apart from the fixture's.
    FTPStreamFactory factory;
    std::unique_ptr<std::istream> pStream(
        factory.open(URI("ftp://127.0.0.1:" + std::to_string(peer.port()) + "/pub/hello.txt")));
    EXPECT_EQ(readAll(*pStream), FTPPeer::HELLO);
}
