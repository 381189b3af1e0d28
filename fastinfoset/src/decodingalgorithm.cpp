/*
 * Keeps a table that maps an algorithm index to the function decoding its data from a bit stream.
 * The built-in part is filled once and shared between objects, add() appends further decoders, and
 * read() calls the entry at a given index.
 */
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
    // Every table starts with the same entries: made once, then shared.
    static const std::shared_ptr<std::vector<Encoding::DecodeMethod>> builtIn = []
    {
        auto pDecodings = std::make_shared<std::vector<Encoding::DecodeMethod>>();
        std::vector<Encoding::DecodeMethod>& decodings = *pDecodings;
        decodings.reserve(EncodingAlgorithm::USER_DEFINED);
        // Slot 0 is taken by a function that throws, so the first built-in decoder gets index 1.
        decodings.push_back(&invalidDecode);
        forEachBuiltinAlgorithm([&decodings](Encoding::EncodeMethod, Encoding::CheckMethod,
                                             Encoding::DecodeMethod decode) { decodings.push_back(decode); });
        // With more entries than this, the resize() below would cut decoders off instead of
        // filling the gap up to USER_DEFINED, where the first add() lands.
        KIVO_ASSERT(decodings.size() <= EncodingAlgorithm::USER_DEFINED);
        decodings.resize(EncodingAlgorithm::USER_DEFINED, &invalidDecode);
        return pDecodings;
    }();
    // The static keeps its own reference, so the count is at least 2 here and the first add()
    // copies.
    _pDecodings = builtIn;
}

void DecodingAlgorithm::add(Encoding::DecodeMethod decode)
{
    // One owner only: a shared list is copied first.
    if (_pDecodings.use_count() != 1)
        _pDecodings = std::make_shared<std::vector<Encoding::DecodeMethod>>(*_pDecodings);
    _pDecodings->push_back(decode);
}

Encoding::Ptr DecodingAlgorithm::read(int index, BitStreamReader& reader) const
{
    const std::vector<Encoding::DecodeMethod>& decodings = *_pDecodings;
    if (index < 0 || static_cast<std::size_t>(index) >= decodings.size())
        return invalidDecode(reader);
    return decodings[static_cast<std::size_t>(index)](reader);
}

} // namespace FastInfoset
} // namespace Kivo
