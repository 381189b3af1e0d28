#include "kivo/fastinfoset/decodingalgorithm.h"

#include "algorithmtables.h"
#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/encodingalgorithm.h"
#include "kivo/fastinfoset/fisexception.h"

namespace Kivo
{
namespace FastInfoset
{

namespace
{

Encoding::Ptr invalidDecode(BitStreamReader&)
{
    throw FISException("Invalid decoding defined");
}

} // namespace

DecodingAlgorithm::DecodingAlgorithm()
{
    initializeDecodings();
}

void DecodingAlgorithm::initializeDecodings()
{
    // Every table starts with the same entries: made once, then copied.
    static const std::vector<Encoding::DecodeMethod> builtIn = []
    {
        std::vector<Encoding::DecodeMethod> decodings;
        decodings.reserve(EncodingAlgorithm::USER_DEFINED);
        decodings.push_back(&invalidDecode);
        forEachBuiltinAlgorithm([&decodings](Encoding::EncodeMethod, Encoding::CheckMethod,
                                             Encoding::DecodeMethod decode) { decodings.push_back(decode); });
        KIVO_ASSERT(decodings.size() <= EncodingAlgorithm::USER_DEFINED);
        decodings.resize(EncodingAlgorithm::USER_DEFINED, &invalidDecode);
        return decodings;
    }();
    _decodings = builtIn;
}

void DecodingAlgorithm::add(Encoding::DecodeMethod decode)
{
    _decodings.push_back(decode);
}

Encoding::Ptr DecodingAlgorithm::read(int index, BitStreamReader& reader) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= _decodings.size())
        return invalidDecode(reader);
    return _decodings[static_cast<std::size_t>(index)](reader);
}

} // namespace FastInfoset
} // namespace Kivo
