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
    add(&invalidDecode);
    forEachBuiltinAlgorithm([this](Encoding::EncodeMethod, Encoding::CheckMethod,
                                   Encoding::DecodeMethod decode) { add(decode); });
    while (_decodings.size() < EncodingAlgorithm::USER_DEFINED)
        add(&invalidDecode);
    KIVO_ASSERT(_decodings.size() == EncodingAlgorithm::USER_DEFINED);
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
