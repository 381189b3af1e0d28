#ifndef KIVO_FASTINFOSET_TESTS_ENCODINGTESTHELPERS_H
#define KIVO_FASTINFOSET_TESTS_ENCODINGTESTHELPERS_H

#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/encoding.h"
#include "kivo/fastinfoset/nullencoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace Kivo
{
namespace FastInfoset
{
namespace Test
{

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

// Writes the encoding at bit position 1 (where encoded character strings put
// their length) and returns the octets after the length prefix.
inline std::string payloadOf(const Encoding& e)
{
    std::string all = written(1, [&](BitStreamWriter& w) { e.write(w); });
    BitStreamReader r(all.data(), static_cast<unsigned>(all.size()));
    r.skip(1);
    std::string payload;
    NullEncoding::decode(r, payload);
    return payload;
}

// The payload behind a short length prefix at bit position 1: a 0 bit and
// six bits of (count - 1).
inline std::string prefixed(const std::string& payload)
{
    return written(1,
                   [&](BitStreamWriter& w)
                   {
                       w.write(static_cast<unsigned char>(payload.size() - 1), 7);
                       w.write(payload);
                   });
}

inline Encoding::Ptr decodeAtPos1(Encoding::DecodeMethod decode, const std::string& payload)
{
    std::string all = prefixed(payload);
    BitStreamReader r(all.data(), static_cast<unsigned>(all.size()));
    r.skip(1);
    return decode(r);
}

inline std::string textAtPos1(void (*decode)(BitStreamReader&, std::string&), const std::string& payload)
{
    std::string all = prefixed(payload);
    BitStreamReader r(all.data(), static_cast<unsigned>(all.size()));
    r.skip(1);
    std::string text = "stale";
    decode(r, text);
    return text;
}

// Runs f and expects an exception of type E with exactly that message.
template <class E> void expectFailure(const std::function<void()>& f, const std::string& message)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const E& e)
    {
        EXPECT_EQ(e.message(), message);
    }
}

} // namespace Test
} // namespace FastInfoset
} // namespace Kivo

#endif
