#include "kivo/asciiencoding.h"

namespace Kivo
{

namespace
{
const char* const names[] = {"ASCII", nullptr};
}

ASCIIEncoding::ASCIIEncoding() : SingleByteEncoding(names, 0x7F) {}

} // namespace Kivo
