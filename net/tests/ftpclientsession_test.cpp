/*
 * Runs FTP client sessions against a scripted server on the loopback interface and compares what a
 * session returns or throws with the exact commands the server received. A test sets the canned
 * replies and other server settings first, since open() and login() start the server, then acts on
 * the session. finish() and afterLogin() close the session and join the server before its command
 * list is read, so they come last. The reply parsers are tested directly, without a connection.
 */
#include "kivo/exception.h"
#include "kivo/net/ftpclientsession.h"
#include "kivo/net/netexception.h"
#include "kivo/streamcopier.h"
#include "scriptedftpserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::ScriptedFTPServer;

namespace
{

using Commands = std::vector<std::string>;
using Replies = std::map<std::string, std::string>;

// A scripted server and a session connected to it.
struct SessionWithServer
{
    // Declared before the session, so that the session is destroyed first and its QUIT still finds
    // a server.
    ScriptedFTPServer server;
    std::unique_ptr<FTPClientSession> pSession;

    explicit SessionWithServer(const Replies& replies = Replies())
    {
        server.replies = replies;
        server.files["f.txt"] = "file content\r\n";
        server.files["dir"] = "a\r\nb\r\n";
        server.files[""] = "top\r\n";
    }

    FTPClientSession& open()
    {
        server.start();
        // The port is known only once the server has started.
        pSession.reset(new FTPClientSession("127.0.0.1", server.address().port()));
        // Ten seconds, so that a dialogue out of step fails the test instead of hanging it.
        pSession->setTimeout(Timespan(10, 0));
        return *pSession;
    }

    FTPClientSession& login()
    {
        open().login("alice", "secret");
        return *pSession;
    }

    // Everything the server received, once the session has closed.
    Commands finish()
    {
        // Destroying the session sends QUIT and closes the control connection, which lets the
        // server come to its end; joining it first would wait for a client that is still there.
        // References returned by open() or login() are dead from here on. A second call finds no
        // session and does no harm.
        pSession.reset();
        server.join();
        return server.commands;
    }

    // What the server received after the login dialogue, QUIT left out.
    Commands afterLogin()
    {
        Commands commands = finish();
        // The login is USER, PASS and TYPE I, hence three. The count holds only while the server
        // asks for a password: a 230 reply to USER leaves out PASS, and a command of the test
        // would be cut off instead. The minimum keeps the range valid when a login broke off
        // early.
        Commands result(commands.begin() + std::min<std::size_t>(3, commands.size()), commands.end());
        if (!result.empty() && result.back() == "QUIT")
            result.pop_back();
        return result;
    }
};

struct Failure
{
    std::string message; // empty when nothing was thrown
    int code = 0;
};

// Turns an FTP error into values that a table row can be compared with. Exceptions of other types
// pass through and fail the test.
Failure failureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const FTPException& exc)
    {
        failure.message = exc.message();
        failure.code = exc.code();
    }
    return failure;
}

std::string readAll(std::istream& stream)
{
    std::string content;
    StreamCopier::copyToString(stream, content);
    return content;
}

// Opens the protected parsing helpers to the tests.
struct ReplyParser : FTPClientSession
{
    using FTPClientSession::extractPath;
    using FTPClientSession::parseAddress;
    using FTPClientSession::parseExtendedPort;
};

} // namespace

TEST(FTPClientSession, LogsIn)
{
    // The commands show how far each login got: a 230 reply to USER skips the password, a refusal
    // stops the dialogue at once, and a 421 greeting keeps even USER from being sent. QUIT goes
    // out in every row, also after a failure.
    const struct
    {
        const char* greeting;
        Replies replies;
        const char* error;
        Commands commands;
    } rows[] = {
        {"220 Ready", {}, "", {"USER alice", "PASS secret", "TYPE I", "QUIT"}},
        {"220-Welcome\r\n220 Ready",
         {{"USER", "230 No password needed"}},
         "",
         {"USER alice", "TYPE I", "QUIT"}},
        {"220 Ready",
         {{"PASS", "530 Not logged in"}},
         "Login denied: 530 Not logged in",
         {"USER alice", "PASS secret", "QUIT"}},
        {"220 Ready",
         {{"USER", "530 Unknown user"}},
         "Login denied: 530 Unknown user",
         {"USER alice", "QUIT"}},
        {"421 Busy", {}, "Cannot login to server: 421 Busy", {"QUIT"}},
        {"220 Ready",
         {{"TYPE", "504 No binary"}},
         "Cannot set file type: 504 No binary",
         {"USER alice", "PASS secret", "TYPE I", "QUIT"}},
    };
    for (const auto& row : rows)
    {
        // Several rows share a greeting, so the first scripted reply is added to tell them apart.
        SCOPED_TRACE(row.greeting +
                     (row.replies.empty() ? std::string() : " " + row.replies.begin()->second));
        SessionWithServer world(row.replies);
        // Set before open(), because the server greets as soon as a client connects.
        world.server.greeting = row.greeting;
        FTPClientSession& session = world.open();
        Failure failure = failureOf([&] { session.login("alice", "secret"); });
        EXPECT_EQ(row.error, failure.message);
        // The error text may quote the server's reply, but must not give away the password.
        EXPECT_EQ(failure.message.find("secret"), std::string::npos);
        EXPECT_EQ(row.commands, world.finish());
    }
}

TEST(FTPClientSession, TakesAConnectedSocketAsControlConnection)
{
    ScriptedFTPServer server;
    server.start();
    {
        // The session takes over a socket that is already connected. The inner block closes it
        // before join(), which would otherwise wait for its end.
        FTPClientSession session(StreamSocket(server.address()));
        session.login("alice", "secret");
    }
    server.join();
    EXPECT_EQ((Commands{"USER alice", "PASS secret", "TYPE I", "QUIT"}), server.commands);
}

TEST(FTPClientSession, RunsSimpleCommands)
{
    // Each row runs one call after a normal login. A command without a scripted reply is accepted
    // by the server, so only replies that carry data or a refusal are listed. On a refusal the
    // exception holds the whole reply behind a text of the session's own, and the reply's three
    // digits as its code.
    const struct
    {
        const char* name;
        Replies replies;
        // Calls that return nothing give an empty string, so that all rows have the same form.
        std::function<std::string(FTPClientSession&)> action;
        const char* result;
        Commands sent;
        const char* error;
        int code;
    } rows[] = {
        {"system type",
         {{"SYST", "215 UNIX"}},
         [](FTPClientSession& s) { return s.systemType(); },
         "UNIX",
         {"SYST"},
         "",
         0},
        {"working directory",
         {{"PWD", "257 \"/a \"\"b\"\" c\" is current"}},
         [](FTPClientSession& s) { return s.getWorkingDirectory(); },
         "/a \"b\" c",
         {"PWD"},
         "",
         0},
        {"change directory",
         {},
         [](FTPClientSession& s)
         {
             s.setWorkingDirectory("pub");
             return "";
         },
         "",
         {"CWD pub"},
         "",
         0},
        {"change directory refused",
         {{"CWD", "550 No such directory"}},
         [](FTPClientSession& s)
         {
             s.setWorkingDirectory("x");
             return "";
         },
         "",
         {"CWD x"},
         "Cannot change directory: 550 No such directory",
         550},
        {"up",
         {},
         [](FTPClientSession& s)
         {
             s.cdup();
             return "";
         },
         "",
         {"CDUP"},
         "",
         0},
        {"rename",
         {{"RNFR", "350 Ready"}, {"RNTO", "250 Done"}},
         [](FTPClientSession& s)
         {
             // Two commands: RNTO may follow only when RNFR was answered with 350.
             s.rename("a", "b");
             return "";
         },
         "",
         {"RNFR a", "RNTO b"},
         "",
         0},
        {"rename refused",
         {{"RNFR", "550 No"}},
         [](FTPClientSession& s)
         {
             // The refused RNFR ends the call, so no RNTO may show up among the commands.
             s.rename("a", "b");
             return "";
         },
         "",
         {"RNFR a"},
         "Cannot rename a: 550 No",
         550},
        {"rename target refused",
         {{"RNFR", "350 Ready"}, {"RNTO", "553 Bad name"}},
         [](FTPClientSession& s)
         {
             // Here the old name was accepted, so the error names the new one.
             s.rename("a", "b");
             return "";
         },
         "",
         {"RNFR a", "RNTO b"},
         "Cannot rename to b: 553 Bad name",
         553},
        {"remove refused",
         {{"DELE", "550 Denied"}},
         [](FTPClientSession& s)
         {
             s.remove("f");
             return "";
         },
         "",
         {"DELE f"},
         "Cannot remove f: 550 Denied",
         550},
        {"create directory",
         {{"MKD", "257 \"d\" created"}},
         [](FTPClientSession& s)
         {
             s.createDirectory("d");
             return "";
         },
         "",
         {"MKD d"},
         "",
         0},
        {"remove directory refused",
         {{"RMD", "550 Not empty"}},
         [](FTPClientSession& s)
         {
             s.removeDirectory("d");
             return "";
         },
         "",
         {"RMD d"},
         "Cannot remove directory d: 550 Not empty",
         550},
        {"system type refused",
         {{"SYST", "502 No"}},
         [](FTPClientSession& s) { return s.systemType(); },
         "",
         {"SYST"},
         "Cannot get remote system type: 502 No",
         502},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SessionWithServer world(row.replies);
        FTPClientSession& session = world.login();
        std::string result;
        // The result stays empty when the action throws, as the rows with an error expect.
        Failure failure = failureOf([&] { result = row.action(session); });
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(row.error, failure.message);
        EXPECT_EQ(row.code, failure.code);
        // Last, because it closes the session.
        EXPECT_EQ(row.sent, world.afterLogin());
    }
}

TEST(FTPClientSession, KeepsTheFileTypeOnlyWhenAccepted)
{
    const struct
    {
        const char* reply;
        FTPClientSession::FileType type;
    } rows[] = {
        {"200 Type set to A", FTPClientSession::TYPE_TEXT},
        {"504 Not supported", FTPClientSession::TYPE_BINARY},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.reply);
        SessionWithServer world(Replies{{"TYPE A", row.reply}});
        FTPClientSession& session = world.login();
        // A refusal may throw; what counts here is the type the session reports afterwards.
        failureOf([&] { session.setFileType(FTPClientSession::TYPE_TEXT); });
        EXPECT_EQ(row.type, session.getFileType());
        EXPECT_EQ((Commands{"TYPE A"}), world.afterLogin());
    }
}

TEST(FTPClientSession, ParsesReplyTexts)
{
    // The path is what stands between the quotes, with a doubled quote read as one: "say ""hi"""
    // gives say "hi". Without a closing quote the rest of the reply is taken, and without any
    // quote the path is empty.
    const struct
    {
        const char* reply;
        const char* path;
    } paths[] = {
        {"257 \"/home/user\" is current", "/home/user"},
        {"257 \"say \"\"hi\"\"\" created", "say \"hi\""},
        {"257 \"\"", ""},
        {"257 \"open end", "open end"},
        {"257 no quotes", ""},
    };
    for (const auto& row : paths)
        EXPECT_EQ(row.path, ReplyParser::extractPath(row.reply)) << row.reply;

    // The port is the fifth number times 256 plus the sixth: 4 * 256 + 1 = 1025. A part above 255,
    // or one too long for an integer, gives port 0 but leaves the host as read, and so does a
    // reply with too few numbers. The parser does not judge the host; a bad one is refused when a
    // transfer starts.
    const struct
    {
        const char* reply;
        const char* host;
        UInt16 port;
    } passive[] = {
        {"227 Entering Passive Mode (10,0,0,7,4,1)", "10.0.0.7", 1025},
        {"227 (127,0,0,1,0,21).", "127.0.0.1", 21},
        {"227 no address", "", 0},
        {"227 (1,2,3,4,256,1)", "1.2.3.4", 0},
        {"227 (1,2,3,4,99999999999999999999,1)", "1.2.3.4", 0},
        {"227 (1,2,3)", "1.2.3", 0},
    };
    for (const auto& row : passive)
    {
        // Values no row expects, so that an output the parser leaves untouched is noticed.
        std::string host = "old";
        UInt16 port = 7;
        ReplyParser::parseAddress(row.reply, host, port);
        EXPECT_EQ(row.host, host) << row.reply;
        EXPECT_EQ(row.port, port) << row.reply;
    }

    // The delimiter may be a character other than the bar, as in the second row. 65535 is the
    // highest port; 65536 and text that is no number give 0, which stands for an invalid reply.
    const struct
    {
        const char* reply;
        UInt16 port;
    } extended[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 (!!!21!)", 21},
        {"229 (|||65535|)", 65535},
        {"229 (|||65536|)", 0},
        {"229 (|||x|)", 0},
        {"229 nothing", 0},
    };
    for (const auto& row : extended)
        EXPECT_EQ(row.port, ReplyParser::parseExtendedPort(row.reply)) << row.reply;
}

namespace
{

// Which transfer a row runs. Only UPLOAD sends data, so it is judged by what the server stored.
enum Transfer
{
    DOWNLOAD,
    LIST_NAMES,
    // Sends LIST instead of NLST; this has nothing to do with the extended data connection
    // commands.
    LIST_EXTENDED,
    UPLOAD
};

// Runs the transfer twice, so a fall-back shows in the second one too;
// returns the content read (downloads and lists) or stored (uploads).
std::string transferTwice(SessionWithServer& world, Transfer transfer)
{
    // Valid until finish() below, which destroys the session.
    FTPClientSession& session = *world.pSession;
    std::string result;
    for (int i = 0; i < 2; ++i)
    {
        switch (transfer)
        {
        case DOWNLOAD:
            // The stream is read to its end before the transfer is ended, which closes it and
            // takes the final reply.
            result = readAll(session.beginDownload("f.txt"));
            session.endDownload();
            break;
        case LIST_NAMES:
            result = readAll(session.beginList());
            session.endList();
            break;
        case LIST_EXTENDED:
            result = readAll(session.beginList("dir", true));
            session.endList();
            break;
        case UPLOAD:
            // The second round overwrites the first under the same name, so "payload 1" is what
            // remains.
            session.beginUpload("up.txt") << "payload " << i;
            session.endUpload();
            break;
        }
    }
    // Downloads and lists leave the session open; the caller closes it through afterLogin().
    if (transfer != UPLOAD)
        return result;
    // The stored file is looked at only after the server has ended. The caller's afterLogin()
    // finishes once more, which is harmless.
    world.finish();
    return world.server.uploads["up.txt"];
}

} // namespace

TEST(FTPClientSession, TransfersData)
{
    // Each row lists the commands of two equal transfers. After a 500 reply to EPSV or EPRT the
    // session falls back to PASV or PORT and remembers it: the refused command appears once, not
    // twice.
    const struct
    {
        const char* name;
        bool passive;
        bool extended;
        Replies replies;
        Transfer transfer;
        const char* content;
        Commands commands;
    } rows[] = {
        {"EPSV download",
         true,
         true,
         {},
         DOWNLOAD,
         "file content\r\n",
         {"EPSV", "RETR f.txt", "EPSV", "RETR f.txt"}},
        {"EPSV refused for good",
         true,
         true,
         {{"EPSV", "500 Unknown"}},
         DOWNLOAD,
         "file content\r\n",
         {"EPSV", "PASV", "RETR f.txt", "PASV", "RETR f.txt"}},
        {"PASV only", true, false, {}, LIST_NAMES, "top\r\n", {"PASV", "NLST", "PASV", "NLST"}},
        {"LIST", true, true, {}, LIST_EXTENDED, "a\r\nb\r\n", {"EPSV", "LIST dir", "EPSV", "LIST dir"}},
        {"upload", true, true, {}, UPLOAD, "payload 1", {"EPSV", "STOR up.txt", "EPSV", "STOR up.txt"}},
        {"EPRT download",
         false,
         true,
         {},
         DOWNLOAD,
         "file content\r\n",
         {"EPRT |1|127.0.0.1|", "RETR f.txt", "EPRT |1|127.0.0.1|", "RETR f.txt"}},
        {"EPRT refused for good",
         false,
         true,
         {{"EPRT", "500 Unknown"}},
         UPLOAD,
         "payload 1",
         {"EPRT |1|127.0.0.1|", "PORT 127,0,0,1,", "STOR up.txt", "PORT 127,0,0,1,", "STOR up.txt"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SessionWithServer world(row.replies);
        // Set after the login, as it concerns only the data connections.
        world.login().setPassive(row.passive, row.extended);
        EXPECT_EQ(row.content, transferTwice(world, row.transfer));
        // The cut keeps the command up to the end of the address, which is 13 characters long in
        // the EPRT form and 10 in the PORT form: "PORT 127,0,0,1,4,1" becomes "PORT 127,0,0,1,".
        Commands commands = world.afterLogin();
        // The announced ports differ from run to run: compare what comes
        // before them.
        for (std::string& command : commands)
            if (command.compare(0, 4, "EPRT") == 0 || command.compare(0, 4, "PORT") == 0)
                command.erase(command.rfind(command[0] == 'E' ? "|1|127.0.0.1|" : "127,0,0,1,") +
                              (command[0] == 'E' ? 13 : 10));
        EXPECT_EQ(row.commands, commands);
    }
}

TEST(FTPClientSession, ReportsRefusedTransfers)
{
    // A 421 reply to EPSV or EPRT is reported and not answered with the older command, unlike the
    // 500 in the test above. Replies with a success code can fail too, and then the exception
    // carries that code: 227 for a host that is missing, malformed or not the server's own, 229
    // for port 70000, which is above 65535.
    const struct
    {
        const char* name;
        bool passive;
        bool extended;
        Replies replies;
        const char* error;
        int code;
    } rows[] = {
        {"EPSV failed", true, true, {{"EPSV", "421 Busy"}}, "EPSV command failed: 421 Busy", 421},
        {"PASV failed", true, false, {{"PASV", "500 No"}}, "PASV command failed: 500 No", 500},
        {"EPRT failed", false, true, {{"EPRT", "421 Busy"}}, "EPRT command failed: 421 Busy", 421},
        {"PORT failed", false, false, {{"PORT", "501 No"}}, "PORT command failed: 501 No", 501},
        {"RETR refused",
         true,
         true,
         {{"RETR", "550 No such file"}},
         "RETR command failed: 550 No such file",
         550},
        // Data connections go to the control connection's host only.
        {"PASV to another host",
         true,
         false,
         {{"PASV", "227 (127,0,0,2,4,1)"}},
         "PASV reply names another host: 227 (127,0,0,2,4,1)",
         227},
        {"PASV without address",
         true,
         false,
         {{"PASV", "227 Passive"}},
         "Invalid PASV reply: 227 Passive",
         227},
        {"PASV with a bad host",
         true,
         false,
         {{"PASV", "227 (127,0,0,999,4,1)"}},
         "Invalid PASV reply: 227 (127,0,0,999,4,1)",
         227},
        {"EPSV with a bad port",
         true,
         true,
         {{"EPSV", "229 (|||70000|)"}},
         "Invalid EPSV reply: 229 (|||70000|)",
         229},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SessionWithServer world(row.replies);
        FTPClientSession& session = world.login();
        session.setPassive(row.passive, row.extended);
        // All of these must show when the transfer begins, before the caller has a stream to read.
        Failure failure = failureOf([&] { session.beginDownload("f.txt"); });
        EXPECT_EQ(row.error, failure.message);
        EXPECT_EQ(row.code, failure.code);
    }
}

TEST(FTPClientSession, ChecksTheEndOfATransfer)
{
    SessionWithServer world;
    // Sent after the data, in place of a success reply.
    world.server.finalReply = "451 Local error";
    FTPClientSession& session = world.login();
    // The content arrives whole in spite of the failure, so a caller learns of it only by ending
    // the transfer.
    EXPECT_EQ("file content\r\n", readAll(session.beginDownload("f.txt")));
    Failure failure = failureOf([&] { session.endDownload(); });
    EXPECT_EQ("Data transfer failed: 451 Local error", failure.message);
    EXPECT_EQ(451, failure.code);
}

TEST(FTPClientSession, RefusesActiveConnectionsOtherThanFromTheServer)
{
    const struct
    {
        bool connectBack;
        const char* source;
        const char* error;
    } rows[] = {
        {false, "127.0.0.1", "The server has not initiated a data connection"},
        {true, "127.0.0.2", "Data connection from another host refused: 127.0.0.2"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.error);
        SessionWithServer world;
        world.server.connectBack = row.connectBack;
        world.server.activeSource = row.source;
        FTPClientSession& session = world.login();
        session.setPassive(false);
        // Shorter than the ten seconds of open(), as the first row waits for all of it.
        session.setTimeout(Timespan(1, 0));
        EXPECT_EQ(row.error, failureOf([&] { session.beginDownload("f.txt"); }).message);
    }
}

TEST(FTPClientSession, KeepsTheDialogueInStep)
{
    SessionWithServer world(Replies{{"SYST", "215 UNIX"}});
    FTPClientSession& session = world.login();
    // No transfer open: nothing to end, no reply read.
    session.endDownload();
    // A reply read by mistake above would have left this command without its own.
    EXPECT_EQ("UNIX", session.systemType());
    // A transfer left open is replaced; its final reply is not taken for the
    // answer to the next command.
    session.beginDownload("f.txt");
    // The new transfer first ends the open download, whose final reply is taken then.
    EXPECT_EQ("top\r\n", readAll(session.beginList()));
    session.endList();
    EXPECT_EQ("UNIX", session.systemType());
    session.close();
    // Closing twice must not send a second QUIT. As afterLogin() takes off just one, another would
    // show in the list below.
    session.close();
    EXPECT_EQ((Commands{"SYST", "EPSV", "RETR f.txt", "EPSV", "NLST", "SYST"}), world.afterLogin());
    // afterLogin() shortened only its copy, so the server's own list still ends with QUIT.
    EXPECT_EQ("QUIT", world.server.commands.back());
}

TEST(FTPClientSession, Aborts)
{
    // A server may answer ABOR with one reply or with two, 426 for the transfer and 226 for the
    // abort. The session has to take both, or the second would be read as the answer to the next
    // command. 225 and 226 count as success, and 500 is reported.
    const struct
    {
        bool transferOpen;
        const char* reply;
        const char* error;
    } rows[] = {
        {false, "426 Transfer aborted\r\n226 Closed", ""},
        {false, "226 Nothing to abort", ""},
        {false, "225 No transfer to ABOR", ""},
        {false, "500 Unknown", "Cannot abort transfer: 500 Unknown"},
        // The transfer's own final reply comes first, then the one to ABOR.
        {true, "225 No transfer to ABOR", ""},
        {true, "500 Unknown", "Cannot abort transfer: 500 Unknown"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.reply) + (row.transferOpen ? " during a transfer" : ""));
        SessionWithServer world(Replies{{"ABOR", row.reply}, {"SYST", "215 UNIX"}});
        FTPClientSession& session = world.login();
        Commands expected{"ABOR", "SYST"};
        if (row.transferOpen)
        {
            session.beginDownload("f.txt");
            // The commands that open the transfer come before ABOR, giving EPSV, RETR f.txt, ABOR,
            // SYST.
            expected.insert(expected.begin(), {"EPSV", "RETR f.txt"});
        }
        EXPECT_EQ(row.error, failureOf([&] { session.abort(); }).message);
        // Nothing of the aborted transfer is left to read.
        session.endDownload();
        // The proof that no reply was left over: SYST gets its own 215.
        EXPECT_EQ("UNIX", session.systemType());
        EXPECT_EQ(expected, world.afterLogin());
    }
}

TEST(FTPClientSession, RefusesOversizedRepliesAndLineBreaksInArguments)
{
    // A hundred lines of 1001 characters, about 100000 in all: here the sum is too long and not a
    // single line.
    std::string manyLines = "211-Features";
    for (int i = 0; i < 100; ++i)
        manyLines += "\r\n " + std::string(1000, 'f');
    manyLines += "\r\n211 End";
    const struct
    {
        const char* name;
        // A string and not a pointer as in the other tables: these texts are put together at run
        // time, and a pointer into a temporary would dangle.
        std::string reply;
    } rows[] = {
        {"long line", "215 " + std::string(FTPClientSession::MAX_LINE_LENGTH, 'x')},
        {"many lines", manyLines},
        // Lines without a byte of their own still count towards the reply: a
        // peer that sends nothing else is cut off at the limit.
        {"many empty lines", "211-Features" + std::string(2 * FTPClientSession::MAX_REPLY_LENGTH, '\n')},
        {"many carriage returns", "211-Features" + std::string(2 * FTPClientSession::MAX_REPLY_LENGTH, '\r')},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SessionWithServer world(Replies{{"SYST", row.reply}});
        FTPClientSession& session = world.login();
        // The error is the same whether a line or the whole reply exceeds its limit.
        EXPECT_EQ("Reply too long", failureOf([&] { session.systemType(); }).message);
    }

    {
        // A few empty lines within the limit are part of the reply.
        SessionWithServer world(Replies{{"SYST", "215-UNIX\r\n\r\n\r\n215 End"}});
        // The two empty lines survive as line feeds. Only the code in front of the first line is
        // removed; the one in the last line stays.
        EXPECT_EQ("UNIX\n\n\n215 End", world.login().systemType());
    }

    SessionWithServer world;
    FTPClientSession& session = world.login();
    // Sent as it is, this argument would become two commands, "CWD a" and "DELE b".
    EXPECT_THROW(session.setWorkingDirectory("a\r\nDELE b"), InvalidArgumentException);
    // A lone line feed is refused too, as it may also end a line.
    EXPECT_THROW(session.remove("a\nb"), InvalidArgumentException);
    session.cdup();
    // CDUP alone arrived: the arguments were refused before anything was sent, and the session
    // could still be used.
    EXPECT_EQ((Commands{"CDUP"}), world.afterLogin());
}
