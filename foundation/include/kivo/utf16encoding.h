#ifndef KIVO_UTF16ENCODING_H
#define KIVO_UTF16ENCODING_H

#include "kivo/textencoding.h"

namespace Kivo
{

// UTF-16 in a chosen byte order. Names "UTF-16" and "UTF16". Characters
// above U+FFFF are surrogate pairs; a high surrogate not followed by a low
// one is invalid, while a lone low surrogate decodes to itself.
//
// The byte order may be changed only while no other thread uses the object.
class UTF16Encoding : public TextEncoding
{
public:
    enum ByteOrderType
    {
        BYTE_ORDER_BIG = 0,
        BYTE_ORDER_LITTLE = 1,
        BYTE_ORDER_NATIVE = 2
    };

    explicit UTF16Encoding(ByteOrderType byteOrder = BYTE_ORDER_NATIVE);
    // Takes the byte order from the first 16-bit unit of the data, read in
    // host order, as useByteOrderMark does.
    explicit UTF16Encoding(int byteOrderMark);
    ~UTF16Encoding() override;

    void useByteOrder(ByteOrderType byteOrder);
    // Host order when byteOrderMark is 0xFEFF, the other order otherwise.
    void useByteOrderMark(int byteOrderMark);
    // BYTE_ORDER_BIG or BYTE_ORDER_LITTLE, never BYTE_ORDER_NATIVE.
    ByteOrderType byteOrder() const;

    const char* name() const override;
    bool hasName(const std::string& encodingName) const override;
    const ByteMap& byteMap() const override;
    int convert(int ch, unsigned char* bytes, int length) const override;
    int convert(const unsigned char* bytes) const override;
    int convertPartial(const unsigned char* bytes, int length) const override;
    int sequenceSize(const unsigned char* bytes, int length) const override;

private:
    // Big-endian data when true, little-endian otherwise; independent of
    // the host.
    bool _bigEndian;
};

} // namespace Kivo

#endif
