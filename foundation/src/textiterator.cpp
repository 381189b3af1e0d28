#include "kivo/textiterator.h"

#include "kivo/bugcheck.h"
#include "kivo/textencoding.h"

#include <algorithm>

namespace Kivo {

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

int TextIterator::operator*() const
{
    KIVO_ASSERT_NOT_NULL(_pEncoding);
    KIVO_ASSERT(_it != _end);
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    std::string::const_iterator it = _it;
    buffer[0] = static_cast<unsigned char>(*it++);
    int read = 1;
    int n = _pEncoding->convertPartial(buffer, 1);
    // Gather the bytes the encoding asks for, when the text holds them.
    // Each round must gather more bytes (read < -n), so an encoding that
    // keeps asking for what it already has cannot stall the loop.
    while (n < -1 && read < -n && -n <= TextEncoding::MAX_SEQUENCE_BYTES && _end - it >= -n - read)
    {
        while (read < -n && it != _end)
            buffer[read++] = static_cast<unsigned char>(*it++);
        n = _pEncoding->convertPartial(buffer, read);
    }
    return n < -1 ? -1 : n;
}

TextIterator& TextIterator::operator++()
{
    KIVO_ASSERT_NOT_NULL(_pEncoding);
    KIVO_ASSERT(_it != _end);
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    buffer[0] = static_cast<unsigned char>(*_it++);
    int read = 1;
    int n = _pEncoding->sequenceSize(buffer, 1);
    while (n < -1 && read < -n && -n <= TextEncoding::MAX_SEQUENCE_BYTES && _end - _it >= -n - read)
    {
        while (read < -n && _it != _end)
            buffer[read++] = static_cast<unsigned char>(*_it++);
        n = _pEncoding->sequenceSize(buffer, read);
    }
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
