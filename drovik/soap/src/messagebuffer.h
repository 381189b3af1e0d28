#ifndef KIVO_DROVIK_SOAP_MESSAGEBUFFER_H
#define KIVO_DROVIK_SOAP_MESSAGEBUFFER_H

#include <ostream>
#include <streambuf>
#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// Collects a message written as a stream in one string, which keeps its
// storage from one message to the next.
class MessageBufferStreamBuf : public std::streambuf
{
public:
    const std::string& text() const { return _text; }
    // Empties the text; storage beyond KEPT_CAPACITY goes back.
    void restart();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    static constexpr std::size_t KEPT_CAPACITY = 65536;

    std::string _text;
};

// The holder comes first, so the buffer exists before the stream uses it.
struct MessageBufferHolder
{
    MessageBufferStreamBuf buffer;
};

class MessageBuffer : private MessageBufferHolder, public std::ostream
{
public:
    MessageBuffer() : std::ostream(&buffer) {}

    const std::string& text() const { return buffer.text(); }
    // Empties the buffer and clears the stream's state for the next message.
    void restart()
    {
        buffer.restart();
        std::ostream::clear();
    }
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
