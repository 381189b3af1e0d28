#ifndef KIVO_FASTINFOSET_DECODINGALGORITHM_H
#define KIVO_FASTINFOSET_DECODINGALGORITHM_H

#include "kivo/fastinfoset/encoding.h"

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

    void add(Encoding::DecodeMethod decode);
    // Throws FISException "Invalid decoding defined" for an unknown index
    // (a document can name any index).
    Encoding::Ptr read(int index, BitStreamReader& reader) const;

private:
    void initializeDecodings();

    std::vector<Encoding::DecodeMethod> _decodings;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
