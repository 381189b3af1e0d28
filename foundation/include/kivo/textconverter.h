#ifndef KIVO_TEXTCONVERTER_H
#define KIVO_TEXTCONVERTER_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

class TextEncoding;

// Re-encodes text from one encoding to another. Input that cannot be
// decoded becomes the replacement character and counts as an error; a
// character the target cannot encode also becomes the replacement character
// but is not counted. The converter owns neither encoding.
class TextConverter
{
public:
    // A transformation applied to every code point after decoding.
    using CharTransform = int (*)(int);

    TextConverter(const TextEncoding& sourceEncoding, const TextEncoding& targetEncoding,
                  int replacementChar = '?');
    ~TextConverter();

    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // Each form appends to destination and returns the number of input
    // sequences that could not be decoded.
    int convert(const std::string& source, std::string& destination, CharTransform transform) const;
    int convert(const std::string& source, std::string& destination) const;
    int convert(const void* source, int length, std::string& destination, CharTransform transform) const;
    int convert(const void* source, int length, std::string& destination) const;

private:
    void append(int ch, std::string& destination) const;

    const TextEncoding& _sourceEncoding;
    const TextEncoding& _targetEncoding;
    int _replacementChar;
};

} // namespace Kivo

#endif
