#include "kivo/latin1encoding.h"

namespace Kivo
{

namespace
{
const char* const names[] = {"ISO-8859-1", "Latin1", "Latin-1", nullptr};
}

Latin1Encoding::Latin1Encoding() : SingleByteEncoding(names, 0xFF) {}

} // namespace Kivo
