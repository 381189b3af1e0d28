#ifndef KIVO_UNBUFFEREDSTREAMBUF_H
#define KIVO_UNBUFFEREDSTREAMBUF_H

#include <ios>
#include <streambuf>
#include <string>

namespace Kivo
{

// A stream buffer without a buffer, for filters and counters that look at
// every character: a derived class delivers one character at a time through
// readFromDevice() and takes one through writeToDevice(). Get and put areas
// stay empty, so every character costs one virtual call. One character can
// be put back.
template <typename ch, typename tr = std::char_traits<ch>>
class BasicUnbufferedStreamBuf : public std::basic_streambuf<ch, tr>
{
protected:
    using Base = std::basic_streambuf<ch, tr>;
    using IOS = std::basic_ios<ch, tr>;
    using char_type = ch;
    using char_traits = tr;
    using int_type = typename Base::int_type;
    using openmode = std::ios::openmode;

public:
    BasicUnbufferedStreamBuf() : _pb(char_traits::eof()), _ispb(false)
    {
        this->setg(nullptr, nullptr, nullptr);
        this->setp(nullptr, nullptr);
    }

    ~BasicUnbufferedStreamBuf() override = default;

    BasicUnbufferedStreamBuf(const BasicUnbufferedStreamBuf&) = delete;
    BasicUnbufferedStreamBuf& operator=(const BasicUnbufferedStreamBuf&) = delete;

    int_type overflow(int_type c) override
    {
        if (char_traits::eq_int_type(c, char_traits::eof()))
            return c;
        return writeToDevice(char_traits::to_char_type(c));
    }

    // Peeks: the character is kept as the put-back character until uflow().
    int_type underflow() override
    {
        if (_ispb)
            return _pb;
        int_type c = readFromDevice();
        if (!char_traits::eq_int_type(c, char_traits::eof()))
        {
            _pb = c;
            _ispb = true;
        }
        return c;
    }

    int_type uflow() override
    {
        if (_ispb)
        {
            _ispb = false;
            return _pb;
        }
        int_type c = readFromDevice();
        if (!char_traits::eq_int_type(c, char_traits::eof()))
            _pb = c;
        return c;
    }

    // Puts back c, or with end-of-file (as unget() does) the last character
    // obtained. Only one character can wait to be read again.
    int_type pbackfail(int_type c) override
    {
        if (_ispb)
            return char_traits::eof();
        if (char_traits::eq_int_type(c, char_traits::eof()))
        {
            if (char_traits::eq_int_type(_pb, char_traits::eof()))
                return char_traits::eof();
            _ispb = true;
            return _pb;
        }
        _pb = c;
        _ispb = true;
        return c;
    }

    std::streamsize xsgetn(char_type* p, std::streamsize count) override
    {
        std::streamsize copied = 0;
        while (count > copied)
        {
            int_type c = uflow();
            if (char_traits::eq_int_type(c, char_traits::eof()))
                break;
            *p++ = char_traits::to_char_type(c);
            ++copied;
        }
        return copied;
    }

protected:
    // The int_type form of c: character 255 stays 255 and never reads as
    // end-of-file.
    static int_type charToInt(char_type c) { return char_traits::to_int_type(c); }

private:
    // The next character of the device, or end-of-file.
    virtual int_type readFromDevice() { return char_traits::eof(); }

    // Takes c; returns charToInt(c) on success and end-of-file on failure.
    virtual int_type writeToDevice(char_type /*c*/) { return char_traits::eof(); }

    int_type _pb;
    bool _ispb;
};

using UnbufferedStreamBuf = BasicUnbufferedStreamBuf<char>;

} // namespace Kivo

#endif
