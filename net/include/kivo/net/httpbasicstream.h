#ifndef KIVO_NET_HTTPBASICSTREAM_H
#define KIVO_NET_HTTPBASICSTREAM_H

#include "kivo/bufferedstreambuf.h"
#include "kivo/net/httpbufferallocator.h"
#include "kivo/net/httpstreamallocation.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <ostream>
#include <utility>

namespace Kivo
{
namespace Net
{

class HTTPSession;

// The buffered stream buffer under every HTTP stream: one block from the
// HTTP buffer pool, used for input or for output.
class HTTPBasicStreamBuf : public BasicBufferedStreamBuf<char, std::char_traits<char>, HTTPBufferAllocator>
{
public:
    using BasicBufferedStreamBuf::BasicBufferedStreamBuf;

protected:
    // For a body stream's xsgetn: a read of at least a buffer's size takes
    // what is buffered and then goes with read (the stream's device) straight
    // into the caller's memory, in blocks as large as the caller's, instead
    // of through the buffer 4 KiB at a time. Characters read so cannot be
    // put back.
    template <class Read> std::streamsize readBlock(char* buffer, std::streamsize length, Read read)
    {
        if (length < HTTPBufferAllocator::BUFFER_SIZE || !(openMode() & std::ios::in))
            return BasicBufferedStreamBuf::xsgetn(buffer, length);
        std::streamsize taken = std::min<std::streamsize>(egptr() - gptr(), length);
        traits_type::copy(buffer, gptr(), static_cast<std::size_t>(taken));
        // Nothing is left to put back: the next refill starts afresh.
        setg(egptr(), egptr(), egptr());
        while (taken < length)
        {
            const int n = read(buffer + taken, length - taken);
            if (n <= 0)
                break;
            taken += n;
        }
        return taken;
    }
};

// Owns the stream buffer of one kind of HTTP stream (Buf, constructed from
// the session, the open mode and the kind's own arguments) and finishes it
// with its close() when destroyed: that is what completes an outgoing body
// on the wire. A failure while finishing is ignored, as a destructor must.
template <class Buf> class HTTPBasicIOS : public virtual std::ios
{
public:
    template <class... Args>
    HTTPBasicIOS(HTTPSession& session, std::ios::openmode mode, Args... args)
        : _buf(session, mode, std::move(args)...)
    {
        // The std::istream or std::ostream built next (the only classes
        // derived from this one) attaches _buf to the stream: attached here
        // as well, the stream would look up its locale's facets twice.
    }

    ~HTTPBasicIOS() override { finish(); }

    Buf* rdbuf() { return &_buf; }

    // What destroying the stream does, once: closes the buffer (which ends
    // an outgoing body), a failure ignored.
    void finish()
    {
        if (_finished)
            return;
        _finished = true;
        try
        {
            _buf.close();
        }
        catch (...)
        {
            // A peer gone before the end is routine; a caller that must know calls close(), which throws.
        }
    }

    // Serves another body of the kind, after finish(): the buffer starts
    // afresh with the kind's arguments, and state, exception mask and format
    // are those of a new stream. False, with nothing changed, when the
    // stream's locale is not the global one a new stream would take, or
    // when a caller gave the stream another buffer.
    template <class... Args> bool reopen(Args&&... args)
    {
        if (this->getloc() != std::locale() || this->std::ios::rdbuf() != &_buf)
            return false;
        _buf.reopen(std::forward<Args>(args)...);
        _finished = false;
        this->exceptions(std::ios::goodbit);
        this->clear();
        this->flags(std::ios::skipws | std::ios::dec);
        this->width(0);
        this->precision(6);
        this->fill(' ');
        this->tie(nullptr);
        return true;
    }

protected:
    Buf _buf;

private:
    bool _finished = false;
};

// The input stream of one kind: constructed from the session and the kind's
// own arguments; objects made with new come from the class's own pool.
template <class IOS>
class HTTPBasicInputStream : public IOS,
                             public std::istream,
                             public HTTPStreamAllocation<HTTPBasicInputStream<IOS>>
{
public:
    template <class... Args>
    explicit HTTPBasicInputStream(HTTPSession& session, Args... args)
        : IOS(session, std::ios::in, std::move(args)...), std::istream(&this->_buf)
    {
    }
};

// The output stream of one kind; destroying it finishes the body.
template <class IOS>
class HTTPBasicOutputStream : public IOS,
                              public std::ostream,
                              public HTTPStreamAllocation<HTTPBasicOutputStream<IOS>>
{
public:
    template <class... Args>
    explicit HTTPBasicOutputStream(HTTPSession& session, Args... args)
        : IOS(session, std::ios::out, std::move(args)...), std::ostream(&this->_buf)
    {
    }
};

} // namespace Net
} // namespace Kivo

#endif
