#ifndef KIVO_NET_FTPCLIENTSESSION_H
#define KIVO_NET_FTPCLIENTSESSION_H

#include "kivo/net/dialogsocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/socketstream.h"
#include "kivo/timespan.h"
#include "kivo/types.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{
namespace Net
{

// A File Transfer Protocol client (RFC 959, with EPSV and EPRT of RFC 2428).
// Commands go over one control connection; every transfer opens its own data
// connection, passive (the client connects) or active (the server connects
// back), and is handed to the caller as a socket stream.
//
// A data connection is only ever made with the host of the control
// connection: a passive reply that names another host is refused, and in
// active mode a connection from another host is refused, so a server cannot
// turn the client against a third party. Replies are read with bounded line
// and reply lengths.
class FTPClientSession
{
public:
    enum
    {
        FTP_PORT = 21
    };

    enum FileType
    {
        TYPE_TEXT = 0,
        TYPE_BINARY = 1
    };

    // Replies longer than this, in one line or in all, are refused.
    enum
    {
        MAX_LINE_LENGTH = 8192,
        MAX_REPLY_LENGTH = 65536
    };

    // Connects the control connection; the greeting is read by login().
    explicit FTPClientSession(const std::string& host, UInt16 port = FTP_PORT);
    // Takes a connected socket as the control connection.
    explicit FTPClientSession(const StreamSocket& socket);
    // Closes the session; failures are swallowed.
    virtual ~FTPClientSession();

    FTPClientSession(const FTPClientSession&) = delete;
    FTPClientSession& operator=(const FTPClientSession&) = delete;

    // Receive timeout of the control and data connections and the wait for
    // an active data connection; 30 seconds at first.
    void setTimeout(const Timespan& timeout);
    Timespan getTimeout() const;

    // extended: try EPSV and EPRT before PASV and PORT.
    void setPassive(bool flag, bool extended = true);
    bool getPassive() const;

    // Reads the greeting, sends USER (and PASS when asked for), then TYPE
    // with the current file type.
    void login(const std::string& username, const std::string& password);
    // Ends a transfer still open, sends QUIT and closes the control
    // connection. A second call does nothing.
    void close();

    // The system type the server names for itself (SYST).
    std::string systemType();
    void setFileType(FileType type);
    FileType getFileType() const;
    void setWorkingDirectory(const std::string& path);
    std::string getWorkingDirectory();
    void cdup();
    void rename(const std::string& oldName, const std::string& newName);
    void remove(const std::string& path);
    void createDirectory(const std::string& path);
    void removeDirectory(const std::string& path);

    // Each begin operation opens a data connection and returns its stream,
    // valid until the matching end operation. A stream still open from an
    // earlier transfer is closed and its final reply read, whatever it is.
    std::istream& beginDownload(const std::string& path);
    // Closes the data connection and checks the transfer's final reply.
    void endDownload();
    std::ostream& beginUpload(const std::string& path);
    void endUpload();
    // LIST (extended) or NLST; an empty path sends the command alone.
    std::istream& beginList(const std::string& path = "", bool extended = false);
    void endList();
    // Interrupts the transfer in progress: Telnet IP, the Telnet synch (IAC
    // DM with the urgent mark on the DM), then ABOR. The transfer is over
    // afterwards: its data connection is shut down (its stream stays valid,
    // at its end, until the next transfer begins), the server's replies for
    // the transfer and for ABOR are both read, and the end operation reads
    // nothing more. FTPException "Cannot abort transfer" unless the last
    // reply is a positive completion.
    void abort();

    static bool isPositivePreliminary(int status) { return status / 100 == 1; }
    static bool isPositiveCompletion(int status) { return status / 100 == 2; }
    static bool isPositiveIntermediate(int status) { return status / 100 == 3; }
    static bool isPermanentNegative(int status) { return status / 100 == 5; }

protected:
    // Sends the command line and returns the reply's status, the reply text
    // in response. A command or argument holding a line break is refused, so
    // a name cannot smuggle in a command of its own.
    int sendCommand(const std::string& command, std::string& response);
    int sendCommand(const std::string& command, const std::string& arg, std::string& response);
    // Opens the data connection for the command and sends the command.
    StreamSocket establishDataConnection(const std::string& command, const std::string& arg);

    // The size in bytes that the server announced, as "(N bytes)", in its
    // reply to the command of the transfer last begun; -1 when it named none.
    Int64 announcedSize() const;

    // The path in a PWD or MKD reply: the text between the first double
    // quote and the next single one, a doubled double quote standing for one.
    static std::string extractPath(const std::string& response);
    // The host text and port of a PASV reply "(h1,h2,h3,h4,p1,p2)".
    static void parseAddress(const std::string& response, std::string& host, UInt16& port);
    // The port of an EPSV reply "(|||port|)".
    static UInt16 parseExtendedPort(const std::string& response);
    static Int64 parseAnnouncedSize(const std::string& response);

private:
    StreamSocket activeDataConnection(const std::string& command, const std::string& arg);
    StreamSocket passiveDataConnection(const std::string& command, const std::string& arg);
    SocketAddress sendPassiveCommand();
    void sendPortCommand(const SocketAddress& address);
    void sendTransferCommand(const std::string& command, const std::string& arg);
    std::iostream& beginTransfer(const std::string& command, const std::string& arg);
    void dropTransfer();
    void endTransfer();
    int receiveReply(std::string& response);
    int receiveReplyLine(std::string& response);
    static void expect(bool positive, int status, const std::string& message, const std::string& response);
    IPAddress peerHost() const;

    DialogSocket _controlSocket;
    std::unique_ptr<SocketStream> _pDataStream;
    // The stream of an aborted transfer, kept for the caller's references.
    std::unique_ptr<SocketStream> _pAbortedStream;
    bool _passiveMode;
    FileType _fileType;
    bool _extendedCommands;
    bool _isOpen;
    Timespan _timeout;
    Int64 _announcedSize;
};

inline bool FTPClientSession::getPassive() const
{
    return _passiveMode;
}

inline FTPClientSession::FileType FTPClientSession::getFileType() const
{
    return _fileType;
}

inline Timespan FTPClientSession::getTimeout() const
{
    return _timeout;
}

inline Int64 FTPClientSession::announcedSize() const
{
    return _announcedSize;
}

} // namespace Net
} // namespace Kivo

#endif
