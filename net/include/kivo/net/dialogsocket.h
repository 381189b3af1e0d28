#ifndef KIVO_NET_DIALOGSOCKET_H
#define KIVO_NET_DIALOGSOCKET_H

#include "kivo/net/streamsocket.h"

#include <string>

namespace Kivo
{
namespace Net
{

// A stream socket with its own receive buffer for line-oriented command and
// reply protocols: commands end with CR LF, replies are lines beginning with
// a three-digit status (a minus sign after the digits continues the reply on
// further lines), and a few Telnet control codes can be sent.
class DialogSocket : public StreamSocket
{
public:
    // Telnet codes (RFC 854).
    enum TelnetCodes
    {
        TELNET_DM = 242, // data mark, sent out of band by synch()
        TELNET_IAC = 255 // interpret as command
    };

    DialogSocket();
    explicit DialogSocket(const SocketAddress& address);
    DialogSocket(const Socket& socket);
    // Shares the connection; the buffer starts empty.
    DialogSocket(const DialogSocket& socket);
    ~DialogSocket() override;

    // Take the new connection and empty the buffer.
    DialogSocket& operator=(const Socket& socket);
    DialogSocket& operator=(const DialogSocket& socket);

    void sendByte(unsigned char ch);
    void sendString(const char* str);
    void sendString(const std::string& str);
    // message CR LF
    void sendMessage(const std::string& message);
    // message [blank argument] CR LF
    void sendMessage(const std::string& message, const std::string& arg);
    // message blank arg1 [blank arg2] CR LF
    void sendMessage(const std::string& message, const std::string& arg1, const std::string& arg2);
    // IAC command
    void sendTelnetCommand(unsigned char command);
    // IAC command argument
    void sendTelnetCommand(unsigned char command, unsigned char arg);
    // Sends the data mark as out-of-band data.
    void synch();

    // Reads one line, without its line end (LF, CR LF or a lone CR); false
    // when the peer closed first, with what came before in message.
    bool receiveMessage(std::string& message);
    // Reads a whole status reply, the lines of a continued reply joined by
    // LF; returns its status, 0 when the reply does not begin with three
    // digits or the peer closed before its last line.
    int receiveStatusMessage(std::string& message);
    // The next byte 0-255, or -1 when the peer has closed.
    int get();
    int peek();
    // What the buffer holds, up to length bytes, after at most one refill;
    // 0 when the peer has closed.
    int receiveRawBytes(void* buffer, int length);

protected:
    void refill();
    bool receiveLine(std::string& line);
    int receiveStatusLine(std::string& line);

private:
    enum
    {
        RECEIVE_BUFFER_SIZE = 1024,
        EOF_CHAR = -1
    };

    void allocBuffer();
    // Consumes an LF that follows a CR just read.
    void skipLineFeedAfter(int ch);

    char* _pBuffer;
    char* _pNext;
    char* _pEnd;
};

} // namespace Net
} // namespace Kivo

#endif
