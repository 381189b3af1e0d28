#ifndef KIVO_NET_HTTPHEADREADER_H
#define KIVO_NET_HTTPHEADREADER_H

// The readers of message heads, written once for every kind of input: an
// istream (as the public read() functions take it), its stream buffer, or
// the bytes an HTTP session has buffered. A source gives get() (the next
// byte, 0 to 255, or end of file), unget() (puts back the byte just got) and
// reachedEnd() (told when the header fields end at the end of input).

#include "kivo/ascii.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/netexception.h"
#include "kivo/stringfunctions.h"
#include "kivo/threadspare.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{
namespace HeadReader
{

constexpr int END = std::char_traits<char>::eof();
// The code of a MessageException for a head line longer than its limit.
constexpr int HEAD_TOO_LARGE = 431;

// Characters through istream::get(), which turns a failing stream buffer
// into the end of input.
class IstreamSource
{
public:
    explicit IstreamSource(std::istream& istr) : _istr(istr) {}
    int get() { return _istr.get(); }
    void unget() { _istr.unget(); }
    void reachedEnd() { _istr.setstate(std::ios::eofbit); }

private:
    std::istream& _istr;
};

// Characters straight from the stream buffer of an istream.
class StreambufSource
{
public:
    explicit StreambufSource(std::istream& istr) : _istr(istr), _buf(*istr.rdbuf()) {}
    int get() { return _buf.sbumpc(); }
    void unget() { _buf.sungetc(); }
    void reachedEnd() { _istr.setstate(std::ios::eofbit); }

private:
    std::istream& _istr;
    std::streambuf& _buf;
};

template <class Source> int skipSpace(Source& in, int ch)
{
    while (Ascii::isSpace(ch))
        ch = in.get();
    return ch;
}

template <class Source> void skipLine(Source& in, int ch)
{
    while (ch != END && ch != '\n')
        ch = in.get();
}

// Appends ch, the byte just got, and the bytes after it to text while
// accept takes them and text is shorter than maxLength: the first byte not
// appended, as get() gives it.
template <class Source, class Accept>
int appendWhile(Source& in, int ch, std::string& text, std::size_t maxLength, Accept accept)
{
    while (ch != END && text.size() < maxLength && accept(ch))
    {
        text += static_cast<char>(ch);
        ch = in.get();
    }
    return ch;
}

// Takes any byte but stop and LF: a field name up to its colon, a value up to
// its CR.
struct AllBut
{
    char stop;
    bool operator()(int c) const { return c != static_cast<unsigned char>(stop) && c != '\n'; }
};

// Takes any byte but white space. The white space of Ascii lies at or below
// SP, so a byte above it is taken at once.
struct NotSpace
{
    bool operator()(int c) const { return c > ' ' || !Ascii::isSpace(c); }
};

class BufferSource;
// The same for bytes in memory, a run of them appended at once.
template <class Accept>
int appendWhile(BufferSource& in, int ch, std::string& text, std::size_t maxLength, Accept accept);

template <class Source>
int readWord(Source& in, int ch, std::string& word, std::size_t maxLength, const char* error)
{
    ch = appendWhile(in, ch, word, maxLength, NotSpace());
    if (!Ascii::isSpace(ch))
        throw MessageException(error);
    return ch;
}

// Whether text is the octets of the literal (such as "HTTP/1.1"): a
// comparison of a known length, which the compiler makes in line, where
// nearly every message says one of a few texts.
template <std::size_t N> bool isText(const std::string& text, const char (&literal)[N])
{
    return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// A field longer than the reader takes: its code is the status a server
// answers with (431, RFC 6585 section 5).
inline MessageException fieldTooLong(const char* what, std::size_t limit)
{
    return MessageException(std::string(what) + " longer than " + std::to_string(limit) + " bytes",
                            HEAD_TOO_LARGE);
}

// Consumes the empty line that ends a head or a trailer: CR LF, or a lone LF
// (RFC 9112 section 2.2). A CR before anything but LF leaves the head
// without its end, and what follows could not be told from it:
// MessageException. So does the end of the input, unless endAllowed (a head
// in a datagram, or in a string, ends with it).
template <class Source> void readEmptyLine(Source& in, bool endAllowed = true)
{
    int ch = in.get();
    if (ch == END && endAllowed)
        return;
    if (ch == '\r')
        ch = in.get();
    if (ch != '\n')
        throw MessageException(ch == END ? "Message head cut short" : "No CRLF after the header fields");
}

// Header fields up to the empty line, which is left unread, or the end of
// input. A line without a colon is skipped, but counts against the limit, so
// endless such lines cannot keep the reader busy. Without allowFolding, a
// value continued on the next line is refused: readers differ on what it
// means, and a request that two readers frame differently can smuggle a
// second one.
template <class Source> void readFieldsFrom(Source& in, MessageHeader& header, bool allowFolding, int fields);
template <class Source>
int readFieldLines(Source& in, int ch, MessageHeader& header, bool allowFolding, int fields);

template <class Source> void readFields(Source& in, MessageHeader& header, bool allowFolding = true)
{
    readFieldsFrom(in, header, allowFolding, 0);
}

// Two strings a thread reads the text of heads into (field names and
// values, or a request's URI), before it goes into the message: their
// storage serves from one head to the next, where strings made for each head
// would allocate for every text longer than a string holds in itself (most
// of what browsers send), and again as it grows. Each use names a type of
// its own. A reader whose source reads a head of its own as it goes (a
// part's head read from a chunked body, which reads its trailer) finds the
// spare taken and reads into strings of its own. Storage that a long text
// made is not kept: a peer decides how long its texts are.
template <class Use> class ThreadText
{
public:
    ThreadText()
    {
        ThreadSpare<Text>* pSpare = ThreadSpare<Text>::of(true);
        if (pSpare && pSpare->held)
        {
            _first.swap(pSpare->parts.first);
            _second.swap(pSpare->parts.second);
            pSpare->held = false;
        }
    }
    ~ThreadText()
    {
        ThreadSpare<Text>* pSpare = ThreadSpare<Text>::of(false);
        if (pSpare && !pSpare->held && _first.capacity() + _second.capacity() <= MAX_KEPT)
        {
            _first.swap(pSpare->parts.first);
            _second.swap(pSpare->parts.second);
            pSpare->held = true;
        }
    }
    ThreadText(const ThreadText&) = delete;
    ThreadText& operator=(const ThreadText&) = delete;

    std::string& first() { return _first; }
    std::string& second() { return _second; }

private:
    // What a field collection keeps of an entry's text, too.
    static constexpr std::size_t MAX_KEPT = 512;

    struct Text
    {
        std::string first;
        std::string second;
    };

    std::string _first;
    std::string _second;
};

// Field names (first) and values (second).
struct FieldUse;
using FieldText = ThreadText<FieldUse>;

// readFields from the start of a line, with the fields counted before it.
template <class Source> void readFieldsFrom(Source& in, MessageHeader& header, bool allowFolding, int fields)
{
    int ch = in.get();
    if (ch != END && ch != '\r' && ch != '\n')
        ch = readFieldLines(in, ch, header, allowFolding, fields);
    if (ch == END)
        in.reachedEnd();
    else
        in.unget();
}

// The field lines of readFieldsFrom from ch, the first byte of the first
// one, on: the byte after them, that of the empty line or the end.
template <class Source>
int readFieldLines(Source& in, int ch, MessageHeader& header, bool allowFolding, int fields)
{
    const int fieldLimit = header.getFieldLimit();
    FieldText text;
    std::string& name = text.first();
    std::string& value = text.second();
    while (ch != END && ch != '\r' && ch != '\n')
    {
        if (fieldLimit > 0 && fields == fieldLimit)
            throw MessageException("Too many header fields");
        name.clear();
        value.clear();
        ch = appendWhile(in, ch, name, MessageHeader::MAX_NAME_LENGTH, AllBut{':'});
        if (ch == '\n')
        {
            ++fields;
            ch = in.get();
            continue;
        }
        if (ch != ':' && name.size() == MessageHeader::MAX_NAME_LENGTH)
            throw fieldTooLong("Field name", MessageHeader::MAX_NAME_LENGTH);
        if (ch != ':')
            throw MessageException("Field name too long/no colon found");
        ch = in.get();
        while (Ascii::isSpace(ch) && ch != '\r' && ch != '\n')
            ch = in.get();
        // Appends the rest of a line to the value and consumes its line end:
        // LF or CR LF; a CR before anything else is an error.
        const auto readValueLine = [&](const char* error)
        {
            ch = appendWhile(in, ch, value, MessageHeader::MAX_VALUE_LENGTH, AllBut{'\r'});
            if (value.size() == MessageHeader::MAX_VALUE_LENGTH && ch != '\r' && ch != '\n' && ch != END)
                throw fieldTooLong("Field value", MessageHeader::MAX_VALUE_LENGTH);
            if (ch == '\r')
                ch = in.get();
            if (ch == '\n')
                ch = in.get();
            else if (ch != END)
                throw MessageException(error);
        };
        readValueLine("Field value too long/no CRLF found");
        // Continuation lines keep their leading blank; the line ends go.
        if (!allowFolding && (ch == ' ' || ch == '\t'))
            throw MessageException("Folded field value");
        while (ch == ' ' || ch == '\t')
            readValueLine("Folded field value too long/no CRLF found");
        trimRightInPlace(value);
        header.add(name, value);
        ++fields;
    }
    return ch;
}

// A request line, its header fields and the empty line after them; the
// request line is taken from lineIn, the fields from fieldIn (one input
// seen two ways).
template <class LineSource, class FieldSource>
void readRequest(LineSource& lineIn, FieldSource& fieldIn, std::string& method, std::string& uri,
                 std::string& version, MessageHeader& header, std::size_t maxMethod, std::size_t maxURI,
                 std::size_t maxVersion, void (*checkVersion)(const std::string&))
{
    int ch = lineIn.get();
    if (ch == END)
        throw NoMessageException();
    ch = skipSpace(lineIn, ch);
    if (ch == END)
        throw MessageException("No HTTP request header");
    ch = readWord(lineIn, ch, method, maxMethod, "HTTP request method invalid or too long");
    ch = skipSpace(lineIn, ch);
    ch = readWord(lineIn, ch, uri, maxURI, "HTTP request URI invalid or too long");
    ch = skipSpace(lineIn, ch);
    ch = readWord(lineIn, ch, version, maxVersion, "Invalid HTTP version string");
    checkVersion(version);
    skipLine(lineIn, ch);
    readFields(fieldIn, header, false);
    readEmptyLine(lineIn);
}

// The bytes an HTTP session has buffered, taken as its header stream takes
// them: whole lines, the stream ending after the first line that holds
// nothing but its line end (CR LF or LF). Where the header stream would have
// to wait for the rest of a line, the source gives the end of input and
// remembers that it ran out: what was read from it then does not count.
class BufferSource
{
public:
    BufferSource(const char* begin, const char* end)
        : _pos(begin), _end(end), _lineEnd(begin), _ended(false), _ranOut(false)
    {
    }

    int get()
    {
        if (_pos == _lineEnd && !nextLine())
            return END;
        return static_cast<unsigned char>(*_pos++);
    }
    void unget() { --_pos; }
    void reachedEnd() {}

    // See appendWhile; ch, unless END, is the byte before _pos.
    template <class Accept> int appendWhile(int ch, std::string& text, std::size_t maxLength, Accept accept)
    {
        while (ch != END && text.size() < maxLength && accept(ch))
        {
            // The run ends within the line, or at its end.
            const char* first = _pos - 1;
            const char* p = _pos;
            const std::size_t room = maxLength - text.size() - 1;
            const char* limit = std::size_t(_lineEnd - p) > room ? p + room : _lineEnd;
            p = scan(p, limit, accept);
            text.append(first, std::size_t(p - first));
            _pos = p;
            ch = get();
        }
        return ch;
    }

    // Takes the request line when it has the plain form nearly every client
    // sends: method, URI and version, each of octets above SP and no longer
    // than its limit, one SP between them, CR LF at the end; readRequest
    // would take the same words from it. False for any other line (or none),
    // which is then read octet by octet as it comes.
    bool takePlainRequestLine(std::string& method, std::string& uri, std::string& version,
                              std::size_t maxMethod, std::size_t maxURI, std::size_t maxVersion)
    {
        if (_pos != _lineEnd || !nextLine() || _ended)
            return false;
        // The line ends in LF, and here in CR LF.
        const char* const cr = _lineEnd - 2;
        if (cr < _pos || *cr != '\r')
            return false;
        const auto wordEnd = [cr](const char* p)
        {
            p = skipAboveSpace(p, cr);
            while (p != cr && static_cast<unsigned char>(*p) > ' ')
                ++p;
            return p;
        };
        const auto taken = [&](const char* first, const char* last, std::size_t maxLength, bool lastWord) {
            return last != first && std::size_t(last - first) <= maxLength &&
                   (lastWord ? last == cr : *last == ' ');
        };
        const char* const methodEnd = wordEnd(_pos);
        if (!taken(_pos, methodEnd, maxMethod, false))
            return false;
        const char* const uriEnd = wordEnd(methodEnd + 1);
        if (!taken(methodEnd + 1, uriEnd, maxURI, false))
            return false;
        const char* const versionEnd = wordEnd(uriEnd + 1);
        if (!taken(uriEnd + 1, versionEnd, maxVersion, true))
            return false;
        // Appended, as readWord appends its words.
        method.append(_pos, std::size_t(methodEnd - _pos));
        uri.append(methodEnd + 1, std::size_t(uriEnd - methodEnd - 1));
        version.append(uriEnd + 1, std::size_t(versionEnd - uriEnd - 1));
        _pos = _lineEnd;
        return true;
    }

    // Takes a field line when it has the plain form nearly every peer
    // sends: a name up to the first colon (no longer than its limit), the
    // value after blanks up to the line's one CR, just before its LF, and a
    // next line in the buffer that does not continue it; readFields would
    // take the same name and value (trimmed on the right) from it. False for
    // any other line (or none), which is then read octet by octet.
    bool takePlainField(std::string& name, std::string& value)
    {
        // A line that starts with CR ends the fields for readFields, however
        // it goes on.
        if (_pos != _lineEnd || !nextLine() || _ended || _lineEnd == _end || *_lineEnd == ' ' ||
            *_lineEnd == '\t' || *_pos == '\r')
            return false;
        const char* const cr = _lineEnd - 2;
        if (cr < _pos || *cr != '\r')
            return false;
        const char* const colon = static_cast<const char*>(std::memchr(_pos, ':', std::size_t(cr - _pos)));
        if (!colon || std::size_t(colon - _pos) > MessageHeader::MAX_NAME_LENGTH)
            return false;
        // A CR anywhere after the colon (even among the blanks before the
        // value) is the reader's to refuse.
        const char* first = colon + 1;
        if (first != cr && std::memchr(first, '\r', std::size_t(cr - first)))
            return false;
        while (first != cr && Ascii::isSpace(*first))
            ++first;
        if (std::size_t(cr - first) > MessageHeader::MAX_VALUE_LENGTH)
            return false;
        const char* last = cr;
        while (last != first && Ascii::isSpace(last[-1]))
            --last;
        name.clear();
        name.append(_pos, std::size_t(colon - _pos));
        value.clear();
        value.append(first, std::size_t(last - first));
        _pos = _lineEnd;
        return true;
    }

    bool ranOut() const { return _ranOut; }
    // Where the header stream would have left the session's buffer.
    const char* consumedTo() const { return _lineEnd; }

private:
    // The first byte from p on, before limit, that accept does not take, or limit.
    template <class Accept> const char* scan(const char* p, const char* limit, Accept accept) const
    {
        while (p != limit && accept(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }
    // The first octet from p on, before limit, at or below SP, found eight
    // octets at a time while eight are left (where the order of octets in a
    // word is known); or where the words ended. Only such an octet can be
    // white space.
    static const char* skipAboveSpace(const char* p, const char* limit)
    {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        constexpr std::uint64_t ONES = 0x0101010101010101ULL;
        constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
        while (limit - p >= 8)
        {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // 0x80 in the first octet below 0x21 (octets from 0x80 up are
            // never marked); a borrow may mark only octets after it.
            const std::uint64_t low = (w - 0x21 * ONES) & ~w & HIGH;
            if (low != 0)
                return p + __builtin_ctzll(low) / 8;
            p += 8;
        }
#endif
        return p;
    }
    // The same for a word, which ends at white space.
    const char* scan(const char* p, const char* limit, NotSpace accept) const
    {
        p = skipAboveSpace(p, limit);
        while (p != limit && accept(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }
    // The same for a run that ends at one byte or at the line's end, found
    // with memchr: LF is only the last byte of the line.
    const char* scan(const char* p, const char* limit, AllBut accept) const
    {
        const char* end = limit == _lineEnd && p != limit ? limit - 1 : limit;
        const void* stop = p == end ? nullptr : std::memchr(p, accept.stop, std::size_t(end - p));
        return stop ? static_cast<const char*>(stop) : end;
    }

    bool nextLine()
    {
        if (_ended || _ranOut)
            return false;
        // An empty buffer may have no storage yet: memchr is not given null.
        const char* newline =
            _end == _pos
                ? nullptr
                : static_cast<const char*>(std::memchr(_pos, '\n', static_cast<std::size_t>(_end - _pos)));
        if (!newline)
        {
            _ranOut = true;
            return false;
        }
        _lineEnd = newline + 1;
        _ended = newline == _pos || (newline == _pos + 1 && *_pos == '\r');
        return true;
    }

    const char* _pos;
    const char* _end;
    const char* _lineEnd;
    bool _ended;
    bool _ranOut;
};

// Whether a head read from the source went on beyond its bytes, which are
// then read again from the stream: nothing of such a head is kept. A
// stream never runs out so.
inline bool ranOut(const BufferSource& in)
{
    return in.ranOut();
}
template <class Source> bool ranOut(const Source&)
{
    return false;
}

template <class Accept>
int appendWhile(BufferSource& in, int ch, std::string& text, std::size_t maxLength, Accept accept)
{
    return in.appendWhile(ch, text, maxLength, accept);
}

// readFields for bytes in memory: plain field lines are taken whole, up to
// the first line that is not, from which on the fields are read as they
// come.
inline void readFields(BufferSource& in, MessageHeader& header, bool allowFolding = true)
{
    const int fieldLimit = header.getFieldLimit();
    int fields = 0;
    {
        FieldText text;
        while (!(fieldLimit > 0 && fields == fieldLimit) && in.takePlainField(text.first(), text.second()))
        {
            header.add(text.first(), text.second());
            ++fields;
        }
    }
    readFieldsFrom(in, header, allowFolding, fields);
}

// readRequest for bytes in memory: a plain request line is taken whole.
inline void readRequest(BufferSource& lineIn, BufferSource& fieldIn, std::string& method, std::string& uri,
                        std::string& version, MessageHeader& header, std::size_t maxMethod,
                        std::size_t maxURI, std::size_t maxVersion, void (*checkVersion)(const std::string&))
{
    if (!lineIn.takePlainRequestLine(method, uri, version, maxMethod, maxURI, maxVersion))
    {
        readRequest<BufferSource, BufferSource>(lineIn, fieldIn, method, uri, version, header, maxMethod,
                                                maxURI, maxVersion, checkVersion);
        return;
    }
    checkVersion(version);
    readFields(fieldIn, header, false);
    readEmptyLine(lineIn);
}

} // namespace HeadReader
} // namespace Net
} // namespace Kivo

#endif
