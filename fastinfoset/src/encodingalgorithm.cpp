/*
 * Keeps two parallel tables, one of encode functions and one of check functions, in which the same
 * index stands for the same algorithm. findEncoding runs the checks over a text to pick an index,
 * and encode takes such an index to write the text. Objects share one built-in list until add
 * gives an object its own copy.
 */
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

// Zero means the text cannot be encoded this way, so findEncoding passes over these slots.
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
    // Every table starts with the same entries: made once, then shared. The
    // built-in list always has its static owner besides, so it is never
    // changed in place.
    static const std::shared_ptr<Tables> builtIn = []
    {
        auto pTables = std::make_shared<Tables>();
        Tables& tables = *pTables;
        tables.encodings.reserve(USER_DEFINED);
        tables.checks.reserve(USER_DEFINED);
        // Index 0 is kept invalid, which lets findEncoding return 0 for no match.
        tables.encodings.push_back(&invalidEncode);
        tables.checks.push_back(&invalidCheck);
        forEachBuiltinAlgorithm(
            [&tables](Encoding::EncodeMethod encode, Encoding::CheckMethod check, Encoding::DecodeMethod)
            {
                tables.encodings.push_back(encode);
                tables.checks.push_back(check);
            });
        KIVO_ASSERT(tables.encodings.size() <= USER_DEFINED);
        // The free slots are filled so that the first entry appended by add gets index
        // USER_DEFINED.
        tables.encodings.resize(USER_DEFINED, &invalidEncode);
        tables.checks.resize(USER_DEFINED, &invalidCheck);
        return pTables;
    }();
    _pTables = builtIn;
}

void EncodingAlgorithm::add(Encoding::EncodeMethod encode, Encoding::CheckMethod check)
{
    // One owner only: a shared list is copied first.
    if (_pTables.use_count() != 1)
        _pTables = std::make_shared<Tables>(*_pTables);
    _pTables->encodings.push_back(encode);
    _pTables->checks.push_back(check);
}

void EncodingAlgorithm::encode(unsigned index, BitStreamWriter& writer, const std::string& text) const
{
    const std::vector<Encoding::EncodeMethod>& encodings = _pTables->encodings;
    // invalidEncode throws, so an index past the end never reaches the lookup below.
    if (index >= encodings.size())
        invalidEncode(writer, text);
    encodings[index](writer, text);
}

int EncodingAlgorithm::canEncode(unsigned index, const std::string& text) const
{
    const std::vector<Encoding::CheckMethod>& checks = _pTables->checks;
    if (index >= checks.size())
        return 0;
    return checks[index](text);
}

unsigned EncodingAlgorithm::findEncoding(const std::string& text) const
{
    int best = INT_MAX;
    unsigned result = 0;
    const std::vector<Encoding::CheckMethod>& checks = _pTables->checks;
    for (std::size_t i = 0; i < checks.size(); ++i)
    {
        int r = checks[i](text);
        // The lowest positive result wins and a tie keeps the lower index: results 0, 12, 7, 7
        // give index 2.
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
