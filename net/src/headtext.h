#ifndef KIVO_NET_HEADTEXT_H
#define KIVO_NET_HEADTEXT_H

#include <ostream>
#include <streambuf>
#include <string>

namespace Kivo
{
namespace Net
{

// Collects what is written to it in a string that keeps its storage.
class HeadTextBuf : public std::streambuf
{
public:
    const std::string& text() const { return _text; }
    // The text itself, for a caller that adds to it before sending it.
    std::string& text() { return _text; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            _text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        _text.append(s, static_cast<std::size_t>(n));
        return n;
    }

    void clearText() { _text.clear(); }

private:
    std::string _text;
};

// A stream that formats one message head after another into the same
// string: making a stream per head costs more than the head.
class HeadText : private HeadTextBuf, public std::ostream
{
public:
    HeadText() : std::ostream(static_cast<HeadTextBuf*>(this)) {}

    using HeadTextBuf::text;

    // Empties the text and clears the stream's state for the next head.
    void restart()
    {
        clearText();
        std::ostream::clear();
    }
};

} // namespace Net
} // namespace Kivo

#endif
