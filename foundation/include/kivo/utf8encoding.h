#ifndef KIVO_UTF8ENCODING_H
#define KIVO_UTF8ENCODING_H

#include "kivo/textencoding.h"

namespace Kivo
{

// UTF-8, the default encoding of the process and the internal form of text.
// Names "UTF-8" and "UTF8". Decoding accepts only well-formed sequences of up
// to four bytes: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF.
class UTF8Encoding : public TextEncoding
{
public:
    UTF8Encoding();
    ~UTF8Encoding() override;

    const char* name() const override;
    bool hasName(const std::string& encodingName) const override;
    const ByteMap& byteMap() const override;
    int convert(int ch, unsigned char* bytes, int length) const override;
    int convert(const unsigned char* bytes) const override;
    int convertPartial(const unsigned char* bytes, int length) const override;
    int sequenceSize(const unsigned char* bytes, int length) const override;

    // True when the length bytes at bytes form one well-formed sequence of
    // 1 to 4 bytes.
    static bool isValidSequence(const unsigned char* bytes, int length);
};

} // namespace Kivo

#endif
