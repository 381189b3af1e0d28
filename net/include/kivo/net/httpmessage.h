#ifndef KIVO_NET_HTTPMESSAGE_H
#define KIVO_NET_HTTPMESSAGE_H

#include "kivo/net/messageheader.h"
#include "kivo/types.h"

#include <ios>
#include <string>

namespace Kivo
{
namespace Net
{

class MediaType;

// The head of an HTTP/1.x message: a protocol version and header fields,
// with typed access to the fields that frame the body. Bodies travel
// through the session streams, not through this class.
class HTTPMessage : public MessageHeader
{
public:
    static const std::string HTTP_1_0;
    static const std::string HTTP_1_1;
    static const std::string IDENTITY_TRANSFER_ENCODING;
    static const std::string CHUNKED_TRANSFER_ENCODING;
    static const std::string CONTENT_LENGTH;
    static const std::string CONTENT_TYPE;
    static const std::string TRANSFER_ENCODING;
    static const std::string CONNECTION;
    static const std::string CONNECTION_KEEP_ALIVE;
    static const std::string CONNECTION_CLOSE;

    // Content length meaning "no length given".
    static constexpr Int64 UNKNOWN_CONTENT_LENGTH = -1;

    // Version HTTP/1.0.
    HTTPMessage();
    explicit HTTPMessage(const std::string& version);
    ~HTTPMessage() override;

    void setVersion(const std::string& version);
    const std::string& getVersion() const;

    // UNKNOWN_CONTENT_LENGTH removes Content-Length; any other value sets it.
    void setContentLength(std::streamsize length);
    void setContentLength64(Int64 length);
    // UNKNOWN_CONTENT_LENGTH when Content-Length is absent or empty;
    // SyntaxException when it is not a number.
    std::streamsize getContentLength() const;
    Int64 getContentLength64() const;

    // "identity" (any case) removes Transfer-Encoding.
    void setTransferEncoding(const std::string& transferEncoding);
    // "identity" when absent.
    const std::string& getTransferEncoding() const;
    void setChunkedTransferEncoding(bool flag);
    bool getChunkedTransferEncoding() const;

    // An empty type removes Content-Type.
    void setContentType(const std::string& mediaType);
    void setContentType(const MediaType& mediaType);
    // Empty when absent.
    const std::string& getContentType() const;

    void setKeepAlive(bool keepAlive);
    // Without Connection: whether the version is HTTP/1.1; otherwise true
    // unless a Connection field lists "Close" among its comma-separated
    // options, ignoring case.
    bool getKeepAlive() const;

protected:
    // Adds the value of every field named name, in order, as parameters.
    void collectParameters(const std::string& name, NameValueCollection& parameters) const;

    // Start-line readers. The character ch comes first, then the stream's.
    // readWord collects characters other than white space while the word is
    // shorter than maxLength and returns the character that stopped it; a
    // word stopped by anything but white space (the end of input included)
    // throws MessageException with error.
    static int readWord(std::istream& istr, int ch, std::string& word, std::size_t maxLength,
                        const char* error);
    // Throws MessageException "Invalid HTTP version string" unless the
    // version is "HTTP/" followed by digits, optionally a dot and more digits.
    static void checkVersion(const std::string& version);
    // Skips white space; returns the first other character.
    static int skipSpace(std::istream& istr, int ch);
    // Consumes characters up to and including the next LF.
    static void skipLine(std::istream& istr, int ch);

private:
    std::string _version;
};

} // namespace Net
} // namespace Kivo

#endif
