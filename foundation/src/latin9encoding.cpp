#include "kivo/latin9encoding.h"

namespace Kivo
{

namespace
{

const char* const latin9Names[] = {"ISO-8859-15", "Latin9", "Latin-9", nullptr};

const SingleByteEncoding::Mapping mappings[] = {
    {0xA4, 0x20AC}, // EURO SIGN
    {0xA6, 0x0160}, // LATIN CAPITAL LETTER S WITH CARON
    {0xA8, 0x0161}, // LATIN SMALL LETTER S WITH CARON
    {0xB4, 0x017D}, // LATIN CAPITAL LETTER Z WITH CARON
    {0xB8, 0x017E}, // LATIN SMALL LETTER Z WITH CARON
    {0xBC, 0x0152}, // LATIN CAPITAL LIGATURE OE
    {0xBD, 0x0153}, // LATIN SMALL LIGATURE OE
    {0xBE, 0x0178}, // LATIN CAPITAL LETTER Y WITH DIAERESIS
};

} // namespace

Latin9Encoding::Latin9Encoding()
    : SingleByteEncoding(latin9Names, 0xFF, mappings, static_cast<int>(sizeof(mappings) / sizeof(mappings[0])))
{
}

} // namespace Kivo
