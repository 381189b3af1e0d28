#ifndef KIVO_DROVIK_SOAP_UNFLUSHEDBODY_H
#define KIVO_DROVIK_SOAP_UNFLUSHEDBODY_H

#include <ostream>
#include <streambuf>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// A message body as the serializer sees it: what is written goes on to the
// body at once, but the flush at the envelope's end is left out. The body
// ends right after the envelope (the client asks for the response, the
// server completes the reply), and that completes it. A flush before would
// send the head and the envelope ahead of the body's end, a second write
// and a second wake-up for the peer, and a gzip body would carry a flush
// block more.
class UnflushedBody : public std::ostream
{
public:
    UnflushedBody() : std::ostream(nullptr) { rdbuf(&_buf); }

    void attach(std::ostream& body) { attach(*body.rdbuf()); }

    void attach(std::streambuf& body)
    {
        _buf.pBody = &body;
        clear();
    }

private:
    struct Buf : std::streambuf
    {
        std::streamsize xsputn(const char* s, std::streamsize n) override { return pBody->sputn(s, n); }

        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            return pBody->sputc(traits_type::to_char_type(c));
        }

        int sync() override { return 0; }

        std::streambuf* pBody = nullptr;
    };

    Buf _buf;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
