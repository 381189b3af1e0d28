#ifndef KIVO_LATIN9ENCODING_H
#define KIVO_LATIN9ENCODING_H

#include "kivo/singlebyteencoding.h"

namespace Kivo
{

// ISO 8859-15: Latin-1 with eight positions replaced (the euro sign among
// them). Names "ISO-8859-15", "Latin9" and "Latin-9".
class Latin9Encoding : public SingleByteEncoding
{
public:
    Latin9Encoding();
};

} // namespace Kivo

#endif
