#ifndef KIVO_FASTINFOSET_ENCODINGALGORITHM_H
#define KIVO_FASTINFOSET_ENCODINGALGORITHM_H

#include "kivo/fastinfoset/encoding.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The writer's table of encode and check functions by algorithm index: the
// ten built-in algorithms at 1 to 10, placeholders at 0 and 11 to 31, and
// added algorithms from USER_DEFINED on.
class EncodingAlgorithm
{
public:
    enum
    {
        USER_DEFINED = 32
    };

    EncodingAlgorithm();
    // Copies share the lists (a move copies too, leaving no empty table).
    EncodingAlgorithm(const EncodingAlgorithm&) = default;
    EncodingAlgorithm& operator=(const EncodingAlgorithm&) = default;

    void add(Encoding::EncodeMethod encode, Encoding::CheckMethod check);
    // Throws FISException "Invalid encoding defined" for an unknown index.
    void encode(unsigned index, BitStreamWriter& writer, const std::string& text) const;
    // Octets of the encoded form, not positive when the index cannot encode it.
    int canEncode(unsigned index, const std::string& text) const;
    // The index with the fewest octets (lower index on ties); 0 when none fits.
    unsigned findEncoding(const std::string& text) const;

private:
    void initializeEncodings();

    struct Tables
    {
        std::vector<Encoding::EncodeMethod> encodings;
        std::vector<Encoding::CheckMethod> checks;
    };
    // Shared by copies until one of them adds an algorithm: every table
    // starts with the same built-in ones, and a writer made for a small
    // document would otherwise copy them twice.
    std::shared_ptr<Tables> _pTables;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
