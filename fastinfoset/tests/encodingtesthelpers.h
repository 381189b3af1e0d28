#ifndef KIVO_FASTINFOSET_TESTS_ENCODINGTESTHELPERS_H
#define KIVO_FASTINFOSET_TESTS_ENCODINGTESTHELPERS_H

#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/encoding.h"

#include <functional>
#include <sstream>
#include <string>

namespace Kivo {
namespace FastInfoset {
namespace Test {

// Runs f on a writer that first wrote `lead` zero bits; returns the octets.
inline std::string written(int lead, const std::function<void(BitStreamWriter&)>& f)
{
    std::ostringstream ostr;
    {
        BitStreamWriter writer(ostr, false);
        writer.writeBits(lead, false);
        f(writer);
        writer.complete();
    }
    return ostr.str();
}

// Octets from hexadecimal digit pairs ("0A 1B" or "0A1B").
inline std::string hex(const std::string& digits)
{
    std::string out;
    std::string clean;
    for (char c : digits)
        if (c != ' ')
            clean += c;
    for (std::size_t i = 0; i + 1 < clean.size(); i += 2)
        out += static_cast<char>(std::stoi(clean.substr(i, 2), nullptr, 16));
    return out;
}

} // namespace Test
} // namespace FastInfoset
} // namespace Kivo

#endif
