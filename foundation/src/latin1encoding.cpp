/*
 * Sets up a SingleByteEncoding under three names, with no mapping table.
 */
#include "kivo/latin1encoding.h"

namespace Kivo
{

namespace
{
const char* const latin1Names[] = {"ISO-8859-1", "Latin1", "Latin-1", nullptr};
}

Latin1Encoding::Latin1Encoding() : SingleByteEncoding(latin1Names, 0xFF) {}

} // namespace Kivo
