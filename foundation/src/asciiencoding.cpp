/*
 * Sets up the single-byte base with ASCII's name and 0x7F.
 */
#include "kivo/asciiencoding.h"

namespace Kivo
{

namespace
{
const char* const asciiNames[] = {"ASCII", nullptr};
}

ASCIIEncoding::ASCIIEncoding() : SingleByteEncoding(asciiNames, 0x7F) {}

} // namespace Kivo
