#include "kivo/fastinfoset/documentrestrictedalphabet.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace FastInfoset
{

const std::string DocumentRestrictedAlphabet::NUMERIC_CHARACTERS("0123456789-+.E ");
const std::string DocumentRestrictedAlphabet::DATE_TIME_CHARACTERS("0123456789-:TZ ");

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet()
{
    // Every vocabulary starts with the same built-in alphabets: made once,
    // then copied.
    static const std::vector<RestrictedAlphabet> builtIn = []
    {
        DocumentRestrictedAlphabet alphabets(true);
        alphabets._alphabets.reserve(15);
        alphabets.add(NUMERIC_CHARACTERS);
        alphabets.add(DATE_TIME_CHARACTERS);
        for (int i = 0; i < 13; ++i)
            alphabets.addDummy();
        return alphabets._alphabets;
    }();
    _alphabets = builtIn;
    KIVO_ASSERT(_alphabets.size() == 15);
}

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(bool) {}

unsigned DocumentRestrictedAlphabet::add(const std::string& utf8Characters)
{
    _alphabets.push_back(RestrictedAlphabet(utf8Characters));
    return static_cast<unsigned>(_alphabets.size() - 1);
}

void DocumentRestrictedAlphabet::addDummy()
{
    _alphabets.push_back(RestrictedAlphabet());
}

RestrictedAlphabet& DocumentRestrictedAlphabet::alphabet(unsigned vocabulary)
{
    KIVO_ASSERT(vocabulary > 0 && vocabulary <= _alphabets.size());
    return _alphabets[vocabulary - 1];
}

const RestrictedAlphabet& DocumentRestrictedAlphabet::alphabet(unsigned vocabulary) const
{
    KIVO_ASSERT(vocabulary > 0 && vocabulary <= _alphabets.size());
    return _alphabets[vocabulary - 1];
}

int DocumentRestrictedAlphabet::charToIndex(unsigned number, int codePoint) const
{
    return alphabet(number).charToIndex(codePoint);
}

int DocumentRestrictedAlphabet::indexToChar(unsigned number, int index) const
{
    return alphabet(number).indexToChar(index);
}

DocumentRestrictedAlphabet
DocumentRestrictedAlphabet::operator-(const DocumentRestrictedAlphabet& other) const
{
    KIVO_ASSERT(other.alphabets().size() <= _alphabets.size());
    DocumentRestrictedAlphabet result(true);
    result._alphabets.assign(_alphabets.begin() + static_cast<std::ptrdiff_t>(other.alphabets().size()),
                             _alphabets.end());
    return result;
}

} // namespace FastInfoset
} // namespace Kivo
