#include "kivo/fastinfoset/encodingalgorithm.h"

#include "algorithmtables.h"
#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/fisexception.h"

#include <climits>

namespace Kivo
{
namespace FastInfoset
{

namespace
{

void invalidEncode(BitStreamWriter&, const std::string&)
{
    throw FISException("Invalid encoding defined");
}

int invalidCheck(const std::string&)
{
    return 0;
}

} // namespace

EncodingAlgorithm::EncodingAlgorithm()
{
    initializeEncodings();
}

void EncodingAlgorithm::initializeEncodings()
{
    // Every table starts with the same entries: made once, then copied.
    struct Tables
    {
        std::vector<Encoding::EncodeMethod> encodings;
        std::vector<Encoding::CheckMethod> checks;
    };
    static const Tables builtIn = []
    {
        Tables tables;
        tables.encodings.reserve(USER_DEFINED);
        tables.checks.reserve(USER_DEFINED);
        tables.encodings.push_back(&invalidEncode);
        tables.checks.push_back(&invalidCheck);
        forEachBuiltinAlgorithm(
            [&tables](Encoding::EncodeMethod encode, Encoding::CheckMethod check, Encoding::DecodeMethod)
            {
                tables.encodings.push_back(encode);
                tables.checks.push_back(check);
            });
        KIVO_ASSERT(tables.encodings.size() <= USER_DEFINED);
        tables.encodings.resize(USER_DEFINED, &invalidEncode);
        tables.checks.resize(USER_DEFINED, &invalidCheck);
        return tables;
    }();
    _encodings = builtIn.encodings;
    _checks = builtIn.checks;
}

void EncodingAlgorithm::add(Encoding::EncodeMethod encode, Encoding::CheckMethod check)
{
    _encodings.push_back(encode);
    _checks.push_back(check);
}

void EncodingAlgorithm::encode(unsigned index, BitStreamWriter& writer, const std::string& text) const
{
    if (index >= _encodings.size())
        invalidEncode(writer, text);
    _encodings[index](writer, text);
}

int EncodingAlgorithm::canEncode(unsigned index, const std::string& text) const
{
    if (index >= _checks.size())
        return 0;
    return _checks[index](text);
}

unsigned EncodingAlgorithm::findEncoding(const std::string& text) const
{
    int best = INT_MAX;
    unsigned result = 0;
    for (std::size_t i = 0; i < _checks.size(); ++i)
    {
        int r = _checks[i](text);
        if (r > 0 && r < best)
        {
            best = r;
            result = static_cast<unsigned>(i);
        }
    }
    return result;
}

} // namespace FastInfoset
} // namespace Kivo
