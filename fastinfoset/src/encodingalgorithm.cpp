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
    _encodings.reserve(USER_DEFINED);
    _checks.reserve(USER_DEFINED);
    add(&invalidEncode, &invalidCheck);
    forEachBuiltinAlgorithm([this](Encoding::EncodeMethod encode, Encoding::CheckMethod check,
                                   Encoding::DecodeMethod) { add(encode, check); });
    while (_encodings.size() < USER_DEFINED)
        add(&invalidEncode, &invalidCheck);
    KIVO_ASSERT(_encodings.size() == USER_DEFINED);
    KIVO_ASSERT(_checks.size() == USER_DEFINED);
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
