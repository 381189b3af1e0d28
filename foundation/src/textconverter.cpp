#include "kivo/textconverter.h"

#include "sequencedecoder.h"

#include "kivo/bugcheck.h"
#include "kivo/textencoding.h"
#include "kivo/textiterator.h"

namespace Kivo
{

namespace
{

int identityTransform(int ch)
{
    return ch;
}

} // namespace

TextConverter::TextConverter(const TextEncoding& sourceEncoding, const TextEncoding& targetEncoding,
                             int replacementChar)
    : _sourceEncoding(sourceEncoding), _targetEncoding(targetEncoding), _replacementChar(replacementChar)
{
}

TextConverter::~TextConverter() = default;

void TextConverter::append(int ch, std::string& destination) const
{
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    int n = _targetEncoding.convert(ch, buffer, sizeof(buffer));
    if (n == 0)
        n = _targetEncoding.convert(_replacementChar, buffer, sizeof(buffer));
    KIVO_ASSERT(n <= static_cast<int>(sizeof(buffer)));
    destination.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

int TextConverter::convert(const std::string& source, std::string& destination, CharTransform transform) const
{
    int errors = 0;
    TextIterator it(source, _sourceEncoding);
    TextIterator end(source);
    for (; it != end; ++it)
    {
        int c = *it;
        if (c == -1)
        {
            ++errors;
            c = _replacementChar;
        }
        append(transform(c), destination);
    }
    return errors;
}

int TextConverter::convert(const std::string& source, std::string& destination) const
{
    return convert(source, destination, identityTransform);
}

int TextConverter::convert(const void* source, int length, std::string& destination,
                           CharTransform transform) const
{
    KIVO_ASSERT_NOT_NULL(source);
    int errors = 0;
    const unsigned char* p = static_cast<const unsigned char*>(source);
    const unsigned char* end = p + length;
    while (p < end)
    {
        int n = decodeNext(_sourceEncoding, p, end);
        if (n == -1)
        {
            ++errors;
            n = _replacementChar;
        }
        append(transform(n), destination);
    }
    return errors;
}

int TextConverter::convert(const void* source, int length, std::string& destination) const
{
    return convert(source, length, destination, identityTransform);
}

} // namespace Kivo
