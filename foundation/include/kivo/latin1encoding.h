#ifndef KIVO_LATIN1ENCODING_H
#define KIVO_LATIN1ENCODING_H

#include "kivo/singlebyteencoding.h"

namespace Kivo
{

// ISO 8859-1: every byte is the code point of its value. Names "ISO-8859-1",
// "Latin1" and "Latin-1".
class Latin1Encoding : public SingleByteEncoding
{
public:
    Latin1Encoding();
};

} // namespace Kivo

#endif
