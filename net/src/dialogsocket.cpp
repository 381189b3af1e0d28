/*
 * Adds a receive buffer to a stream socket, so that replies can be read byte by byte and line by
 * line, and composes outgoing lines ended by CRLF. The unread bytes lie between _pNext and _pEnd;
 * reads go through refill, which receives only when that range is empty, and the line and status
 * readers are built on get and peek. Sends bypass the buffer. Each object has a buffer of its own,
 * even when it shares its connection with another.
 */
#include "kivo/net/dialogsocket.h"

#include "kivo/ascii.h"
#include "kivo/net/streamsocketimpl.h"

#include <cstring>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const CRLF = "\r\n";

} // namespace

DialogSocket::DialogSocket() : _pBuffer(nullptr), _pNext(nullptr), _pEnd(nullptr)
{
    allocBuffer();
}

DialogSocket::DialogSocket(const SocketAddress& address)
    : StreamSocket(address), _pBuffer(nullptr), _pNext(nullptr), _pEnd(nullptr)
{
    allocBuffer();
}

DialogSocket::DialogSocket(const Socket& socket)
    : StreamSocket(socket), _pBuffer(nullptr), _pNext(nullptr), _pEnd(nullptr)
{
    allocBuffer();
}

// The copy shares the connection but starts with an empty buffer: bytes the source has received
// and not yet read stay with the source.
DialogSocket::DialogSocket(const DialogSocket& socket)
    : StreamSocket(socket), _pBuffer(nullptr), _pNext(nullptr), _pEnd(nullptr)
{
    allocBuffer();
}

DialogSocket::~DialogSocket()
{
    delete[] _pBuffer;
}

DialogSocket& DialogSocket::operator=(const Socket& socket)
{
    StreamSocket::operator=(socket);
    // Unread bytes came from the previous connection, so they are dropped; the buffer itself is
    // kept.
    _pNext = _pBuffer;
    _pEnd = _pBuffer;
    return *this;
}

DialogSocket& DialogSocket::operator=(const DialogSocket& socket)
{
    StreamSocket::operator=(socket);
    _pNext = _pBuffer;
    _pEnd = _pBuffer;
    return *this;
}

void DialogSocket::allocBuffer()
{
    _pBuffer = new char[RECEIVE_BUFFER_SIZE];
    _pNext = _pBuffer;
    _pEnd = _pBuffer;
}

void DialogSocket::sendByte(unsigned char ch)
{
    sendBytes(&ch, 1);
}

void DialogSocket::sendString(const char* str)
{
    sendBytes(str, int(std::strlen(str)));
}

void DialogSocket::sendString(const std::string& str)
{
    sendBytes(str.data(), int(str.length()));
}

void DialogSocket::sendMessage(const std::string& message)
{
    std::string line(message);
    line.append(CRLF);
    sendString(line);
}

void DialogSocket::sendMessage(const std::string& message, const std::string& arg)
{
    std::string line(message);
    if (!arg.empty())
    {
        line.append(" ");
        line.append(arg);
    }
    line.append(CRLF);
    sendString(line);
}

void DialogSocket::sendMessage(const std::string& message, const std::string& arg1, const std::string& arg2)
{
    std::string line(message);
    line.append(" ");
    // arg1 gets its space even when empty, unlike arg2.
    line.append(arg1);
    if (!arg2.empty())
    {
        line.append(" ");
        line.append(arg2);
    }
    line.append(CRLF);
    sendString(line);
}

void DialogSocket::sendTelnetCommand(unsigned char command)
{
    unsigned char buffer[2] = {TELNET_IAC, command};
    sendBytes(buffer, 2);
}

void DialogSocket::sendTelnetCommand(unsigned char command, unsigned char arg)
{
    unsigned char buffer[3] = {TELNET_IAC, command, arg};
    sendBytes(buffer, 3);
}

void DialogSocket::synch()
{
    sendUrgent(TELNET_DM);
}

bool DialogSocket::receiveMessage(std::string& message)
{
    message.clear();
    return receiveLine(message);
}

// "250-first" followed by "250 done" gives -250, then 250: the result is 250 and message holds
// both lines, joined by a line feed. A first line without a status returns 0 at once; within a
// continued reply such a line is collected and reading goes on.
int DialogSocket::receiveStatusMessage(std::string& message)
{
    message.clear();
    int status = receiveStatusLine(message);
    if (status >= 0)
        return status;
    // A continued reply collects lines until one yields a positive status. A
    // peer that closes first ends it with status 0, rather than leaving the
    // reader to wait for lines that cannot come.
    do
    {
        if (peek() == EOF_CHAR)
            return 0;
        message += '\n';
        status = receiveStatusLine(message);
    } while (status <= 0);
    return status;
}

int DialogSocket::get()
{
    refill();
    if (_pNext == _pEnd)
        return EOF_CHAR;
    return static_cast<unsigned char>(*_pNext++);
}

int DialogSocket::peek()
{
    refill();
    if (_pNext == _pEnd)
        return EOF_CHAR;
    return static_cast<unsigned char>(*_pNext);
}

int DialogSocket::receiveRawBytes(void* buffer, int length)
{
    // Bytes left over from get or peek come out first, and a receive happens only when there are
    // none, so fewer than length may be returned.
    refill();
    int n = int(_pEnd - _pNext);
    if (n > length)
        n = length;
    std::memcpy(buffer, _pNext, std::size_t(n));
    _pNext += n;
    return n;
}

void DialogSocket::refill()
{
    if (_pNext == _pEnd)
    {
        int n = receiveBytes(_pBuffer, RECEIVE_BUFFER_SIZE);
        _pNext = _pBuffer;
        // A result of 0 or less leaves the range empty, which get and peek report as EOF_CHAR.
        _pEnd = _pBuffer + (n > 0 ? n : 0);
    }
}

void DialogSocket::skipLineFeedAfter(int ch)
{
    // The pair counts as one line end even when its two bytes arrive in separate receives, since
    // peek refills.
    if (ch == '\r' && peek() == '\n')
        get();
}

bool DialogSocket::receiveLine(std::string& line)
{
    for (;;)
    {
        int ch = get();
        // Bytes read before the close stay in line, though the result is false.
        if (ch == EOF_CHAR)
            return false;
        if (ch == '\n' || ch == '\r')
        {
            skipLineFeedAfter(ch);
            return true;
        }
        line += char(ch);
    }
}

int DialogSocket::receiveStatusLine(std::string& line)
{
    // The status is the value of three leading digits, negative when a minus
    // sign follows them (a continued reply); a line that begins otherwise has
    // status 0. A line end met among the leading bytes ends the line there.
    int status = 0;
    int digits = 0;
    int ch = get();
    while (ch != EOF_CHAR && ch != '\r' && ch != '\n')
    {
        line += char(ch);
        if (digits < 3 && Ascii::isDigit(ch))
        {
            status = status * 10 + (ch - '0');
            ++digits;
            ch = get();
            continue;
        }
        // At "250-" status is 250 and becomes -250. The byte that ends the loop here is already in
        // line, so the receiveLine below adds just the rest.
        if (digits == 3 && ch == '-')
            status = -status;
        break;
    }
    // "25" followed by a line end would otherwise pass as status 25.
    if (digits < 3)
        status = 0;
    if (ch == EOF_CHAR)
        return status;
    if (ch == '\r' || ch == '\n')
    {
        skipLineFeedAfter(ch);
        return status;
    }
    receiveLine(line);
    return status;
}

} // namespace Net
} // namespace Kivo
