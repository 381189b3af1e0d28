#ifndef KIVO_FASTINFOSET_DECODINGALGORITHM_H
#define KIVO_FASTINFOSET_DECODINGALGORITHM_H

#include "kivo/fastinfoset/encoding.h"

#include <memory>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The reader's table of decode functions by algorithm index, laid out like
// EncodingAlgorithm's.
class DecodingAlgorithm
{
public:
    DecodingAlgorithm();
    // Copies share the lists (a move copies too, leaving no empty table).
    DecodingAlgorithm(const DecodingAlgorithm&) = default;
    DecodingAlgorithm& operator=(const DecodingAlgorithm&) = default;

    void add(Encoding::DecodeMethod decode);
    // Throws FISException "Invalid decoding defined" for an unknown index
    // (a document can name any index).
    Encoding::Ptr read(int index, BitStreamReader& reader) const;

private:
    void initializeDecodings();

    // Shared by copies until one of them adds an algorithm, as
    // EncodingAlgorithm's tables are.
    std::shared_ptr<std::vector<Encoding::DecodeMethod>> _pDecodings;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
