#include "kivo/textiterator.h"

#include "kivo/bugcheck.h"
#include "kivo/textencoding.h"

#include <algorithm>

namespace Kivo
{

TextIterator::TextIterator() : _pEncoding(nullptr) {}

TextIterator::TextIterator(const std::string& str, const TextEncoding& encoding)
    : _pEncoding(&encoding), _it(str.begin()), _end(str.end())
{
}

TextIterator::TextIterator(std::string::const_iterator begin, std::string::const_iterator end,
                           const TextEncoding& encoding)
    : _pEncoding(&encoding), _it(begin), _end(end)
{
}

TextIterator::TextIterator(const std::string& str) : _pEncoding(nullptr), _it(str.end()), _end(str.end()) {}

TextIterator::TextIterator(std::string::const_iterator end) : _pEncoding(nullptr), _it(end), _end(end) {}

TextIterator::TextIterator(const TextIterator& it) = default;

TextIterator::~TextIterator() = default;

TextIterator& TextIterator::operator=(const TextIterator& it) = default;

void TextIterator::swap(TextIterator& it)
{
    std::swap(_pEncoding, it._pEncoding);
    std::swap(_it, it._it);
    std::swap(_end, it._end);
}

namespace
{

// Takes the byte at it into the buffer, then as many more as ask(buffer,
// read) requests (an answer below -1 asks for minus that many), as long as
// the text holds them. Returns the last answer; it is left past the bytes
// taken.
template <class Ask>
int gather(std::string::const_iterator& it, std::string::const_iterator end, unsigned char* buffer, int& read,
           Ask ask)
{
    buffer[0] = static_cast<unsigned char>(*it++);
    read = 1;
    int n = ask(buffer, 1);
    // Each round must gather more bytes (read < -n), so an encoding that
    // keeps asking for what it already has cannot stall the loop.
    while (n < -1 && read < -n && -n <= TextEncoding::MAX_SEQUENCE_BYTES && end - it >= -n - read)
    {
        while (read < -n && it != end)
            buffer[read++] = static_cast<unsigned char>(*it++);
        n = ask(buffer, read);
    }
    return n;
}

} // namespace

int TextIterator::operator*() const
{
    KIVO_ASSERT_NOT_NULL(_pEncoding);
    KIVO_ASSERT(_it != _end);
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    std::string::const_iterator it = _it;
    int read;
    int n = gather(it, _end, buffer, read,
                   [this](const unsigned char* bytes, int length)
                   { return _pEncoding->convertPartial(bytes, length); });
    // Still asking: the text ends inside the sequence.
    return n < -1 ? -1 : n;
}

TextIterator& TextIterator::operator++()
{
    KIVO_ASSERT_NOT_NULL(_pEncoding);
    KIVO_ASSERT(_it != _end);
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    int read;
    int n = gather(_it, _end, buffer, read,
                   [this](const unsigned char* bytes, int length)
                   { return _pEncoding->sequenceSize(bytes, length); });
    // Skip the rest of a sequence whose length the first bytes tell.
    while (read < n && _it != _end)
    {
        ++_it;
        ++read;
    }
    return *this;
}

TextIterator TextIterator::operator++(int)
{
    TextIterator prev(*this);
    operator++();
    return prev;
}

} // namespace Kivo
