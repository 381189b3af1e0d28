#include "kivo/net/ftpclientsession.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/numberformatter.h"

#include <sys/socket.h>

namespace Kivo
{
namespace Net
{

namespace
{

// Telnet "interrupt process" (RFC 854), sent ahead of ABOR.
const unsigned char TELNET_IP = 244;

const int REPLY_TRANSFER_ABORTED = 426;

const Timespan DEFAULT_TIMEOUT(30, 0);

// Reads decimal digits at it; false when there are none or the value passes
// limit (the digits are consumed either way).
bool readNumber(std::string::const_iterator& it, std::string::const_iterator end, unsigned limit,
                unsigned& value)
{
    value = 0;
    bool any = false;
    bool inRange = true;
    for (; it != end && Ascii::isDigit(*it); ++it)
    {
        any = true;
        if (inRange)
        {
            value = value * 10 + unsigned(*it - '0');
            inRange = value <= limit;
        }
    }
    return any && inRange;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

FTPClientSession::FTPClientSession(const std::string& host, UInt16 port)
    : _controlSocket(SocketAddress(host, port)), _passiveMode(true), _fileType(TYPE_BINARY),
      _extendedCommands(true), _isOpen(true), _timeout(DEFAULT_TIMEOUT), _announcedSize(-1)
{
    _controlSocket.setReceiveTimeout(_timeout);
}

FTPClientSession::FTPClientSession(const StreamSocket& socket)
    : _controlSocket(socket), _passiveMode(true), _fileType(TYPE_BINARY), _extendedCommands(true),
      _isOpen(true), _timeout(DEFAULT_TIMEOUT), _announcedSize(-1)
{
    _controlSocket.setReceiveTimeout(_timeout);
}

FTPClientSession::~FTPClientSession()
{
    try
    {
        close();
    }
    catch (...)
    {
        // A server gone before QUIT is routine; a caller that must know calls close(), which throws.
    }
}

void FTPClientSession::setTimeout(const Timespan& timeout)
{
    _timeout = timeout;
    _controlSocket.setReceiveTimeout(timeout);
}

void FTPClientSession::setPassive(bool flag, bool extended)
{
    _passiveMode = flag;
    _extendedCommands = extended;
}

void FTPClientSession::login(const std::string& username, const std::string& password)
{
    std::string response;
    int status = receiveReply(response);
    expect(isPositiveCompletion(status), status, "Cannot login to server", response);
    status = sendCommand("USER", username, response);
    if (isPositiveIntermediate(status))
        status = sendCommand("PASS", password, response);
    expect(isPositiveCompletion(status), status, "Login denied", response);
    setFileType(_fileType);
}

void FTPClientSession::close()
{
    if (!_isOpen)
        return;
    try
    {
        endTransfer();
    }
    catch (...)
    {
        // The session is closing: a transfer that cannot end cleanly does not keep QUIT from being sent.
    }
    _isOpen = false;
    // The control connection is closed even when QUIT cannot be sent.
    std::string response;
    try
    {
        sendCommand("QUIT", response);
    }
    catch (...)
    {
        _controlSocket.close();
        throw;
    }
    _controlSocket.close();
}

std::string FTPClientSession::systemType()
{
    std::string response;
    int status = sendCommand("SYST", response);
    expect(isPositiveCompletion(status), status, "Cannot get remote system type", response);
    return response.size() > 4 ? response.substr(4) : std::string();
}

void FTPClientSession::setFileType(FileType type)
{
    std::string response;
    int status = sendCommand("TYPE", type == TYPE_TEXT ? "A" : "I", response);
    expect(isPositiveCompletion(status), status, "Cannot set file type", response);
    _fileType = type;
}

void FTPClientSession::setWorkingDirectory(const std::string& path)
{
    std::string response;
    int status = sendCommand("CWD", path, response);
    expect(isPositiveCompletion(status), status, "Cannot change directory", response);
}

std::string FTPClientSession::getWorkingDirectory()
{
    std::string response;
    int status = sendCommand("PWD", response);
    expect(isPositiveCompletion(status), status, "Cannot get current working directory", response);
    return extractPath(response);
}

void FTPClientSession::cdup()
{
    std::string response;
    int status = sendCommand("CDUP", response);
    expect(isPositiveCompletion(status), status, "Cannot change directory", response);
}

void FTPClientSession::rename(const std::string& oldName, const std::string& newName)
{
    std::string response;
    int status = sendCommand("RNFR", oldName, response);
    expect(isPositiveIntermediate(status), status, "Cannot rename " + oldName, response);
    status = sendCommand("RNTO", newName, response);
    expect(isPositiveCompletion(status), status, "Cannot rename to " + newName, response);
}

void FTPClientSession::remove(const std::string& path)
{
    std::string response;
    int status = sendCommand("DELE", path, response);
    expect(isPositiveCompletion(status), status, "Cannot remove " + path, response);
}

void FTPClientSession::createDirectory(const std::string& path)
{
    std::string response;
    int status = sendCommand("MKD", path, response);
    expect(isPositiveCompletion(status), status, "Cannot create directory " + path, response);
}

void FTPClientSession::removeDirectory(const std::string& path)
{
    std::string response;
    int status = sendCommand("RMD", path, response);
    expect(isPositiveCompletion(status), status, "Cannot remove directory " + path, response);
}

std::istream& FTPClientSession::beginDownload(const std::string& path)
{
    return beginTransfer("RETR", path);
}

void FTPClientSession::endDownload()
{
    endTransfer();
}

std::ostream& FTPClientSession::beginUpload(const std::string& path)
{
    return beginTransfer("STOR", path);
}

void FTPClientSession::endUpload()
{
    endTransfer();
}

std::istream& FTPClientSession::beginList(const std::string& path, bool extended)
{
    return beginTransfer(extended ? "LIST" : "NLST", path);
}

void FTPClientSession::endList()
{
    endTransfer();
}

void FTPClientSession::abort()
{
    // Telnet IP, then the Telnet synch, then ABOR. The synch is IAC DM with
    // the urgent mark on it; sending IAC IP IAC as urgent data puts the mark
    // right after its last byte, that is on the DM that follows.
    const unsigned char interrupt[] = {DialogSocket::TELNET_IAC, TELNET_IP, DialogSocket::TELNET_IAC};
    _controlSocket.sendBytes(interrupt, int(sizeof(interrupt)), MSG_OOB);
    _controlSocket.sendByte(DialogSocket::TELNET_DM);
    _controlSocket.sendMessage("ABOR");

    // The transfer ends here, whatever the server answers: its data
    // connection is shut down (the stream stays valid, at its end, until
    // the next transfer), and its final reply is read below, so that the
    // end operation has none left to read.
    const bool transferOpen = static_cast<bool>(_pDataStream);
    if (transferOpen)
    {
        _pAbortedStream = std::move(_pDataStream);
        try
        {
            _pAbortedStream->socket().shutdown();
        }
        catch (const Exception&)
        {
            // Already closed by the server.
        }
    }
    // A transfer answers twice: 426 for the cut transfer, or its own final
    // reply when it had finished, then the reply to ABOR. A 426 alone means
    // the server had a transfer of its own still running.
    std::string response;
    int status = receiveReply(response);
    if (transferOpen || status == REPLY_TRANSFER_ABORTED)
        status = receiveReply(response);
    expect(isPositiveCompletion(status), status, "Cannot abort transfer", response);
}

int FTPClientSession::sendCommand(const std::string& command, std::string& response)
{
    return sendCommand(command, std::string(), response);
}

int FTPClientSession::sendCommand(const std::string& command, const std::string& arg, std::string& response)
{
    // The argument may be a password: it stays out of the message.
    if (hasLineBreak(command) || hasLineBreak(arg))
        throw InvalidArgumentException("Line break in FTP command", command);
    _controlSocket.sendMessage(command, arg);
    return receiveReply(response);
}

StreamSocket FTPClientSession::establishDataConnection(const std::string& command, const std::string& arg)
{
    StreamSocket socket =
        _passiveMode ? passiveDataConnection(command, arg) : activeDataConnection(command, arg);
    socket.setReceiveTimeout(_timeout);
    return socket;
}

std::string FTPClientSession::extractPath(const std::string& response)
{
    std::string path;
    std::string::const_iterator it = response.begin();
    std::string::const_iterator end = response.end();
    while (it != end && *it != '"')
        ++it;
    if (it == end)
        return path;
    for (++it; it != end; ++it)
    {
        if (*it == '"')
        {
            if (it + 1 == end || *(it + 1) != '"')
                break;
            ++it;
        }
        path += *it;
    }
    return path;
}

void FTPClientSession::parseAddress(const std::string& response, std::string& host, UInt16& port)
{
    host.clear();
    port = 0;
    std::string::const_iterator it = response.begin();
    std::string::const_iterator end = response.end();
    while (it != end && *it != '(')
        ++it;
    if (it == end)
        return;
    ++it;
    // Four groups of host digits separated by commas; the text is checked as
    // an address by the caller, so a value beyond a byte is kept as written.
    for (int group = 0; group < 4; ++group)
    {
        if (group > 0)
        {
            if (it == end || *it != ',')
                return;
            host += '.';
            ++it;
        }
        while (it != end && Ascii::isDigit(*it))
            host += *it++;
    }
    if (it != end && *it == ',')
        ++it;
    unsigned high = 0;
    unsigned low = 0;
    bool valid = readNumber(it, end, 255, high);
    if (it != end && *it == ',')
        ++it;
    valid = readNumber(it, end, 255, low) && valid;
    if (valid)
        port = UInt16(high * 256 + low);
}

UInt16 FTPClientSession::parseExtendedPort(const std::string& response)
{
    std::string::const_iterator it = response.begin();
    std::string::const_iterator end = response.end();
    while (it != end && *it != '(')
        ++it;
    if (it != end)
        ++it;
    char delimiter = '|';
    if (it != end)
        delimiter = *it++;
    for (int i = 0; i < 2 && it != end && *it == delimiter; ++i)
        ++it;
    unsigned port = 0;
    if (!readNumber(it, end, 65535, port))
        return 0;
    return UInt16(port);
}

Int64 FTPClientSession::parseAnnouncedSize(const std::string& response)
{
    // Servers name the size of a file they begin to send in the reply to
    // RETR, as "150 Opening BINARY mode data connection for f (14 bytes)."
    // (RFC 959 leaves the text free, so the last such group counts.)
    static const std::string unit(" bytes)");
    std::string::size_type pos = response.rfind(unit);
    if (pos == std::string::npos)
        return -1;
    std::string::size_type start = pos;
    while (start > 0 && Ascii::isDigit(response[start - 1]))
        --start;
    if (start == pos || start == 0 || response[start - 1] != '(' || pos - start > 18)
        return -1;
    Int64 size = 0;
    for (std::string::size_type i = start; i < pos; ++i)
        size = size * 10 + (response[i] - '0');
    return size;
}

StreamSocket FTPClientSession::passiveDataConnection(const std::string& command, const std::string& arg)
{
    StreamSocket socket;
    socket.connect(sendPassiveCommand(), _timeout);
    sendTransferCommand(command, arg);
    return socket;
}

StreamSocket FTPClientSession::activeDataConnection(const std::string& command, const std::string& arg)
{
    ServerSocket server(SocketAddress(_controlSocket.address().host(), 0), 64);
    sendPortCommand(server.address());
    sendTransferCommand(command, arg);
    if (!server.poll(_timeout, Socket::SELECT_READ))
        throw FTPException("The server has not initiated a data connection");
    SocketAddress client;
    StreamSocket socket = server.acceptConnection(client);
    if (!(client.host() == peerHost()))
        throw FTPException("Data connection from another host refused", client.host().toString());
    return socket;
}

SocketAddress FTPClientSession::sendPassiveCommand()
{
    std::string response;
    if (_extendedCommands)
    {
        int status = sendCommand("EPSV", response);
        if (isPositiveCompletion(status))
        {
            UInt16 port = parseExtendedPort(response);
            if (port == 0)
                throw FTPException("Invalid EPSV reply", response, status);
            return SocketAddress(peerHost(), port);
        }
        expect(isPermanentNegative(status), status, "EPSV command failed", response);
        _extendedCommands = false;
    }
    int status = sendCommand("PASV", response);
    expect(isPositiveCompletion(status), status, "PASV command failed", response);
    std::string host;
    UInt16 port = 0;
    parseAddress(response, host, port);
    IPAddress address;
    if (port == 0 || !IPAddress::tryParse(host, address))
        throw FTPException("Invalid PASV reply", response, status);
    // A server that names a third party would have the client connect
    // wherever it likes.
    if (!(address == peerHost()))
        throw FTPException("PASV reply names another host", response, status);
    return SocketAddress(address, port);
}

void FTPClientSession::sendPortCommand(const SocketAddress& address)
{
    std::string host = address.host().toString();
    std::string response;
    if (_extendedCommands)
    {
        std::string arg("|");
        arg += address.family() == IPAddress::IPv4 ? "1" : "2";
        arg += "|" + host + "|" + NumberFormatter::format(address.port()) + "|";
        int status = sendCommand("EPRT", arg, response);
        if (isPositiveCompletion(status))
            return;
        expect(isPermanentNegative(status), status, "EPRT command failed", response);
        _extendedCommands = false;
    }
    std::string arg;
    for (char ch : host)
        arg += ch == '.' ? ',' : ch;
    arg += "," + NumberFormatter::format(address.port() / 256) + "," +
           NumberFormatter::format(address.port() % 256);
    int status = sendCommand("PORT", arg, response);
    expect(isPositiveCompletion(status), status, "PORT command failed", response);
}

void FTPClientSession::sendTransferCommand(const std::string& command, const std::string& arg)
{
    std::string response;
    int status = sendCommand(command, arg, response);
    expect(isPositivePreliminary(status), status, command + " command failed", response);
    _announcedSize = parseAnnouncedSize(response);
}

std::iostream& FTPClientSession::beginTransfer(const std::string& command, const std::string& arg)
{
    dropTransfer();
    _announcedSize = -1;
    _pDataStream.reset(new SocketStream(establishDataConnection(command, arg)));
    return *_pDataStream;
}

void FTPClientSession::dropTransfer()
{
    _pAbortedStream.reset();
    if (!_pDataStream)
        return;
    // The server answers the end of every transfer, finished or cut short;
    // that reply is read, whatever it says, so the next command is not
    // answered by it.
    _pDataStream.reset();
    std::string response;
    receiveReply(response);
}

void FTPClientSession::endTransfer()
{
    if (!_pDataStream)
        return;
    std::unique_ptr<SocketStream> pStream(std::move(_pDataStream));
    std::string response;
    try
    {
        // Closing flushes an upload; a failed flush is reported, but the
        // final reply is read first so the dialogue stays in step.
        pStream->close();
    }
    catch (...)
    {
        pStream.reset();
        try
        {
            receiveReply(response);
        }
        catch (...)
        {
            // The first failure, passed on below, is the one that says what went wrong.
        }
        throw;
    }
    pStream.reset();
    int status = receiveReply(response);
    expect(isPositiveCompletion(status), status, "Data transfer failed", response);
}

int FTPClientSession::receiveReply(std::string& response)
{
    // As DialogSocket::receiveStatusMessage, but a peer cannot make the
    // client buffer without end: a line or a whole reply beyond its limit
    // fails.
    response.clear();
    int status = receiveReplyLine(response);
    if (status >= 0)
        return status;
    // A continued reply runs until a line with a status and no minus sign; a
    // peer that closes first ends it with status 0.
    do
    {
        if (_controlSocket.peek() == -1)
            return 0;
        // Empty lines add their line break only, yet count all the same.
        if (response.size() >= std::string::size_type(MAX_REPLY_LENGTH))
            throw FTPException("Reply too long");
        response += '\n';
        status = receiveReplyLine(response);
    } while (status <= 0);
    return status;
}

int FTPClientSession::receiveReplyLine(std::string& response)
{
    const std::string::size_type start = response.size();
    int ch = _controlSocket.get();
    while (ch != -1 && ch != '\r' && ch != '\n')
    {
        if (response.size() - start >= std::string::size_type(MAX_LINE_LENGTH) ||
            response.size() >= std::string::size_type(MAX_REPLY_LENGTH))
            throw FTPException("Reply too long");
        response += char(ch);
        ch = _controlSocket.get();
    }
    if (ch == '\r' && _controlSocket.peek() == '\n')
        _controlSocket.get();
    // The status: three leading digits, negative when a minus sign follows
    // them (the reply goes on); 0 for a line that does not begin so.
    const char* line = response.data() + start;
    const std::string::size_type length = response.size() - start;
    if (length < 3 || !Ascii::isDigit(line[0]) || !Ascii::isDigit(line[1]) || !Ascii::isDigit(line[2]))
        return 0;
    int status = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    return length > 3 && line[3] == '-' ? -status : status;
}

void FTPClientSession::expect(bool positive, int status, const std::string& message,
                              const std::string& response)
{
    if (!positive)
        throw FTPException(message, response, status);
}

IPAddress FTPClientSession::peerHost() const
{
    return _controlSocket.peerAddress().host();
}

} // namespace Net
} // namespace Kivo
