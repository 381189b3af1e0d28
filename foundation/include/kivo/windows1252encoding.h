#ifndef KIVO_WINDOWS1252ENCODING_H
#define KIVO_WINDOWS1252ENCODING_H

#include "kivo/singlebyteencoding.h"

namespace Kivo
{

// The Windows-1252 code page: Latin-1 with printable characters in
// 0x80-0x9F. The five positions the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the code points of their own value. Names
// "Windows-1252" and "CP1252".
class Windows1252Encoding : public SingleByteEncoding
{
public:
    Windows1252Encoding();
};

} // namespace Kivo

#endif
