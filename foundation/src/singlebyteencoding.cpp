/*
 * Converts between single bytes and code points with two tables built in the constructor: an array
 * indexed by byte for decoding and a list of pairs sorted by code point for encoding. Bytes up to
 * lastIdentity stand for themselves unless a mapping replaces them; the remaining unmapped bytes
 * decode to -1.
 */
#include "kivo/singlebyteencoding.h"

#include <algorithm>

namespace Kivo
{

SingleByteEncoding::SingleByteEncoding(const char* const* names, int lastIdentity, const Mapping* mappings,
                                       int mappingCount)
    : _names(names)
{
    for (int i = 0; i < 256; ++i)
        _map[i] = i <= lastIdentity ? i : -1;
    for (int i = 0; i < mappingCount; ++i)
    {
        _map[mappings[i].byte] = mappings[i].codePoint;
        _reverse.emplace_back(mappings[i].codePoint, mappings[i].byte);
    }
    std::sort(_reverse.begin(), _reverse.end());
}

SingleByteEncoding::~SingleByteEncoding() = default;

const char* SingleByteEncoding::name() const
{
    return _names[0];
}

bool SingleByteEncoding::hasName(const std::string& encodingName) const
{
    return nameInList(encodingName, _names);
}

const TextEncoding::ByteMap& SingleByteEncoding::byteMap() const
{
    return _map;
}

// Returns 1 even when bytes is null or length is 0, so the size can be asked for without a buffer;
// 0 means that no byte stands for ch.
int SingleByteEncoding::convert(int ch, unsigned char* bytes, int length) const
{
    int byte = -1;
    if (ch >= 0 && ch <= 0xFF && _map[ch] == ch)
    {
        byte = ch;
    }
    else
    {
        // Paired with byte 0, the search lands on the first pair for ch, so of several bytes
        // mapped to one code point the lowest is used.
        auto it = std::lower_bound(_reverse.begin(), _reverse.end(),
                                   std::make_pair(ch, static_cast<unsigned char>(0)));
        if (it != _reverse.end() && it->first == ch)
            byte = it->second;
    }
    if (byte < 0)
        return 0;
    if (bytes && length > 0)
        *bytes = static_cast<unsigned char>(byte);
    return 1;
}

int SingleByteEncoding::convert(const unsigned char* bytes) const
{
    return _map[*bytes];
}

int SingleByteEncoding::convertPartial(const unsigned char* bytes, int length) const
{
    return length > 0 ? _map[*bytes] : -1;
}

int SingleByteEncoding::sequenceSize(const unsigned char*, int) const
{
    return 1;
}

} // namespace Kivo
