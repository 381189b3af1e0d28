#include "kivo/exception.h"
#include "kivo/net/ftpstreamfactory.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"
#include "kivo/streamcopier.h"
#include "kivo/uri.h"
#include "kivo/uristreamopener.h"
#include "scriptedftpserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::ScriptedFTPServer;

namespace
{

using Commands = std::vector<std::string>;

struct FixedPassword : FTPPasswordProvider
{
    // Overwritten by each call, so it holds the latest request as user@host.
    std::string askedFor;
    std::string password(const std::string& username, const std::string& host) override
    {
        askedFor = username + "@" + host;
        return "given";
    }
};

// The using-declaration makes splitUserInfo a public member here, so a test can call it without a
// connection.
struct UserInfoSplitter : FTPStreamFactory
{
    using FTPStreamFactory::splitUserInfo;
};

// A scripted server with a few files, and the ftp URI of a path on it.
struct FTPSite
{
    ScriptedFTPServer server;

    FTPSite()
    {
        server.files["file.txt"] = "file content\r\n";
        server.files["sub"] = "one\r\ntwo\r\n";
        // The suffix has two letters after "type=", so it is no type code and stays part of the
        // name that is requested.
        server.files["f.txt;type=ab"] = "odd name";
    }

    // Starts the server, which is not to be changed from then on.
    URI uri(const std::string& userInfo, const std::string& path)
    {
        server.start();
        // userInfo has to bring its own "@" and percent-encoding: "bob@" puts bob before the host,
        // and an empty string leaves the user part out.
        return URI("ftp://" + userInfo + "127.0.0.1:" + NumberFormatter::format(server.address().port()) +
                   path);
    }

    Commands finish()
    {
        // The log is copied after the join, when the server has ended and adds nothing more to it.
        server.join();
        return server.commands;
    }
};

std::string readAll(std::istream& stream)
{
    std::string content;
    StreamCopier::copyToString(stream, content);
    return content;
}

} // namespace

TEST(FTPStreamFactory, OpensFilesAndListingsByURI)
{
    FixedPassword provider;
    const struct
    {
        const char* userInfo;
        const char* path;
        const char* content;
        // The whole session in order. Binary mode is set right after the login, so ;type=i adds no
        // command while ;type=a adds TYPE A. With ;type=d the last path segment goes to NLST
        // instead of RETR. Escapes in the user info are decoded before sending: p%40ss%3Aw is sent
        // as p@ss:w.
        Commands commands;
    } rows[] = {
        {"",
         "/pub/sub/file.txt",
         "file content\r\n",
         {"USER anonymous", "PASS kivo@localhost", "TYPE I", "CWD pub", "CWD sub", "EPSV", "RETR file.txt",
          "QUIT"}},
        {"",
         "/pub/sub/;type=d",
         "one\r\ntwo\r\n",
         {"USER anonymous", "PASS kivo@localhost", "TYPE I", "CWD pub", "EPSV", "NLST sub", "QUIT"}},
        {"",
         "/file.txt;type=a",
         "file content\r\n",
         {"USER anonymous", "PASS kivo@localhost", "TYPE I", "TYPE A", "EPSV", "RETR file.txt", "QUIT"}},
        {"",
         "/file.txt;type=i",
         "file content\r\n",
         {"USER anonymous", "PASS kivo@localhost", "TYPE I", "EPSV", "RETR file.txt", "QUIT"}},
        {"",
         "/f.txt;type=ab",
         "odd name",
         {"USER anonymous", "PASS kivo@localhost", "TYPE I", "EPSV", "RETR f.txt;type=ab", "QUIT"}},
        {"alice:p%40ss%3Aw@",
         "/file.txt",
         "file content\r\n",
         {"USER alice", "PASS p@ss:w", "TYPE I", "EPSV", "RETR file.txt", "QUIT"}},
        {"bob@",
         "/file.txt",
         "file content\r\n",
         {"USER bob", "PASS given", "TYPE I", "EPSV", "RETR file.txt", "QUIT"}},
    };
    // The factory is given a pointer to a local object, so it has to be cleared before this test
    // returns.
    FTPStreamFactory::setPasswordProvider(&provider);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.userInfo) + row.path);
        FTPSite site;
        FTPStreamFactory factory;
        std::unique_ptr<std::istream> pStream(factory.open(site.uri(row.userInfo, row.path)));
        EXPECT_EQ(row.content, readAll(*pStream));
        // Content alone does not prove success: a transfer can deliver its bytes and still fail on
        // the final reply, which sets badbit.
        EXPECT_FALSE(pStream->bad());
        // Destroying the stream ends the session, which puts QUIT into the log before finish()
        // waits for the server.
        pStream.reset();
        EXPECT_EQ(row.commands, site.finish());
    }
    FTPStreamFactory::setPasswordProvider(nullptr);
    // The request comes from the bob@ row, which names a user but no password. The host is passed
    // on without its port.
    EXPECT_EQ("bob@127.0.0.1", provider.askedFor);
}

TEST(FTPStreamFactory, ReportsFailuresWithoutCredentials)
{
    const struct
    {
        const char* userInfo;
        // With nullptr the server keeps its own answer to CWD.
        const char* cwdReply;
        const char* error;
        // In the first row no provider is set, so the missing password is noticed before USER is
        // sent, yet the connection is already open and still gets its QUIT.
        Commands commands;
    } rows[] = {
        {"bob@", nullptr, "Password required for 127.0.0.1", {"QUIT"}},
        {"bob:secret@",
         "550 No such directory",
         "Cannot change directory: 550 No such directory",
         {"USER bob", "PASS secret", "TYPE I", "CWD pub", "QUIT"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.error);
        FTPSite site;
        if (row.cwdReply)
            site.server.replies["CWD"] = row.cwdReply;
        FTPStreamFactory factory;
        std::string error;
        try
        {
            // The temporary frees the stream if open() succeeds against expectation; error then
            // stays empty and the comparison below fails.
            std::unique_ptr<std::istream>(factory.open(site.uri(row.userInfo, "/pub/file.txt")));
        }
        catch (const FTPException& exc)
        {
            error = exc.displayText();
        }
        EXPECT_EQ(std::string("FTP Exception: ") + row.error, error);
        // The message may name the host, but neither the user nor the password.
        EXPECT_EQ(std::string::npos, error.find("bob"));
        EXPECT_EQ(std::string::npos, error.find("secret"));
        // The session was closed on the way out.
        EXPECT_EQ(row.commands, site.finish());
    }
}

TEST(FTPStreamFactory, FailsTheReaderWhenTheTransferIsCutShort)
{
    // The data connection ends as the file's content ends; what follows tells
    // whether that was all of it. An empty error: the whole file.
    const struct
    {
        const char* path;
        const char* transferReply;
        // When this is empty, the expected error has no reply text after "Data transfer failed".
        const char* finalReply;
        // True makes the data connection end in a reset, which reaches the reader as a system
        // error rather than an FTP one.
        bool reset;
        const char* content;
        // In binary mode a size announced in parentheses is checked against the bytes received:
        // the content has 14, so "(100 bytes)" fails even after a 226. Without an announced size
        // the final reply decides. When that reply is itself an error, it is reported instead of
        // the size.
        const char* error;
    } rows[] = {
        {"/file.txt", "150 Opening BINARY mode data connection for file.txt (14 bytes).",
         "226 Transfer complete", false, "file content\r\n", ""},
        {"/file.txt", "150 Opening data connection", "226 Transfer complete", false, "file content\r\n", ""},
        {"/file.txt", "150 Opening BINARY mode data connection for file.txt (100 bytes).",
         "426 Connection closed; transfer aborted.", false, "file content\r\n",
         "FTP Exception: Data transfer failed: 426 Connection closed; transfer aborted."},
        {"/file.txt", "150 Opening data connection", "451 Local error in processing", false,
         "file content\r\n", "FTP Exception: Data transfer failed: 451 Local error in processing"},
        {"/file.txt", "150 Opening data connection", "", false, "file content\r\n",
         "FTP Exception: Data transfer failed"},
        {"/file.txt", "150 Opening BINARY mode data connection for file.txt (100 bytes).",
         "226 Transfer complete", false, "file content\r\n",
         "FTP Exception: Download cut short before its announced size: 14 of 100 bytes"},
        {"/none.bin", "150 Opening data connection", "226 Transfer complete", true, "",
         "Connection reset by peer"},
        // In text mode the announced size is the stored file's, not what
        // travels.
        {"/file.txt;type=a", "150 Opening ASCII mode data connection for file.txt (100 bytes).",
         "226 Transfer complete", false, "file content\r\n", ""},
        {"/sub/;type=d", "150 Here comes the directory listing.", "426 Failure writing network stream.",
         false, "one\r\ntwo\r\n", "FTP Exception: Data transfer failed: 426 Failure writing network stream."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.path) + " " + row.transferReply + " " + row.finalReply);
        FTPSite site;
        // The row's path decides which command is sent, RETR for a file or NLST for ;type=d, so
        // both get the reply.
        site.server.replies["RETR"] = row.transferReply;
        site.server.replies["NLST"] = row.transferReply;
        site.server.finalReply = row.finalReply;
        site.server.resetData = row.reset;
        FTPStreamFactory factory;
        std::unique_ptr<std::istream> pStream(factory.open(site.uri("", row.path)));
        std::string content;
        std::string error;
        try
        {
            // Reading byte by byte keeps what arrived before the exception, so a row can expect
            // the full 14 bytes and an error as well.
            for (int ch; (ch = pStream->get()) != std::char_traits<char>::eof();)
                content += char(ch);
        }
        catch (const Exception& exc)
        {
            error = exc.displayText();
        }
        EXPECT_EQ(row.content, content);
        EXPECT_EQ(row.error, error);
        EXPECT_EQ(*row.error != 0, pStream->bad());
    }
}

TEST(FTPStreamFactory, RegistersWithTheDefaultOpener)
{
    FTPStreamFactory::registerFactory();
    // The first registration has taken the ftp scheme, so a second one is refused.
    EXPECT_THROW(FTPStreamFactory::registerFactory(), ExistsException);
    {
        FTPSite site;
        // Declared after site and therefore destroyed before it, so the session closes while the
        // server object still exists.
        std::unique_ptr<std::istream> pStream(
            URIStreamOpener::defaultOpener().open(site.uri("", "/file.txt")));
        EXPECT_EQ("file content\r\n", readAll(*pStream));
    }
    // The default opener is shared, so with the factory left in place a repeated run of this test
    // would throw at its first registerFactory().
    URIStreamOpener::defaultOpener().unregisterStreamFactory("ftp");
}

TEST(FTPStreamFactory, SplitsUserInfo)
{
    const struct
    {
        const char* userInfo;
        const char* username;
        // The first colon splits, so later ones belong to the password. Without a colon the
        // caller's password is left as it was, while "alice:" sets it to an empty one.
        const char* password;
    } rows[] = {
        {"alice:secret", "alice", "secret"},
        {"alice:a:b", "alice", "a:b"},
        {"alice:", "alice", ""},
        {"alice", "alice", "unchanged"},
        {":pw", "", "pw"},
    };
    for (const auto& row : rows)
    {
        // Both start with marker values, so a string that was set to empty can be told from one
        // that was not touched.
        std::string username = "x";
        std::string password = "unchanged";
        UserInfoSplitter::splitUserInfo(row.userInfo, username, password);
        EXPECT_EQ(row.username, username) << row.userInfo;
        EXPECT_EQ(row.password, password) << row.userInfo;
    }
}

TEST(FTPStreamFactory, KeepsLineBreaksInThePathFromBecomingCommands)
{
    FTPSite site;
    FTPStreamFactory factory;
    // %0D%0A decodes to the CR LF that ends an FTP command. Sent as it is, the first segment would
    // reach the server as CWD a followed by a separate DELE b.
    EXPECT_THROW(std::unique_ptr<std::istream>(factory.open(site.uri("", "/a%0D%0ADELE%20b/file.txt"))),
                 InvalidArgumentException);
    // The login went through, but no CWD was sent: the segment is refused before any of it reaches
    // the server.
    EXPECT_EQ((Commands{"USER anonymous", "PASS kivo@localhost", "TYPE I", "QUIT"}), site.finish());
}
