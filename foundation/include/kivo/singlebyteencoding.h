#ifndef KIVO_SINGLEBYTEENCODING_H
#define KIVO_SINGLEBYTEENCODING_H

#include "kivo/textencoding.h"

#include <utility>
#include <vector>

namespace Kivo
{

// Common ground of the encodings in which every character is one byte:
// a byte map that sends the bytes up to a limit to the code points of the
// same value, some positions to other code points, and the rest nowhere
// (-1). Encoding is the reverse of the map.
class SingleByteEncoding : public TextEncoding
{
public:
    // A byte whose code point is not the byte's own value.
    struct Mapping
    {
        unsigned char byte;
        int codePoint;
    };

    ~SingleByteEncoding() override;

    const char* name() const override;
    bool hasName(const std::string& encodingName) const override;
    const ByteMap& byteMap() const override;
    int convert(int ch, unsigned char* bytes, int length) const override;
    int convert(const unsigned char* bytes) const override;
    int convertPartial(const unsigned char* bytes, int length) const override;
    int sequenceSize(const unsigned char* bytes, int length) const override;

protected:
    // names: null-terminated, the canonical name first. Bytes 0 to
    // lastIdentity map to themselves, the others to -1, except the
    // mappings given.
    SingleByteEncoding(const char* const* names, int lastIdentity, const Mapping* mappings = nullptr,
                       int mappingCount = 0);

private:
    const char* const* _names;
    ByteMap _map;
    // (code point, byte) of the positions that do not map to themselves,
    // sorted for the encoder's search.
    std::vector<std::pair<int, unsigned char>> _reverse;
};

} // namespace Kivo

#endif
