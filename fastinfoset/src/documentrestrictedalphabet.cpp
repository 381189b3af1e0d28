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
    // then shared.
    static const std::shared_ptr<std::vector<RestrictedAlphabet>> builtIn = []
    {
        DocumentRestrictedAlphabet alphabets(true);
        alphabets.ownAlphabets().reserve(15);
        alphabets.add(NUMERIC_CHARACTERS);
        alphabets.add(DATE_TIME_CHARACTERS);
        for (int i = 0; i < 13; ++i)
            alphabets.addDummy();
        return alphabets._pAlphabets;
    }();
    _pAlphabets = builtIn;
    KIVO_ASSERT(_pAlphabets->size() == 15);
}

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(bool)
    : _pAlphabets(std::make_shared<std::vector<RestrictedAlphabet>>())
{
}

std::vector<RestrictedAlphabet>& DocumentRestrictedAlphabet::ownAlphabets()
{
    // One owner only: no other object can take a reference to the list
    // while this one changes it, and the built-in list always has its
    // static owner besides, so it is never changed in place.
    if (_pAlphabets.use_count() != 1)
        _pAlphabets = std::make_shared<std::vector<RestrictedAlphabet>>(*_pAlphabets);
    return *_pAlphabets;
}

unsigned DocumentRestrictedAlphabet::add(const std::string& utf8Characters)
{
    std::vector<RestrictedAlphabet>& alphabets = ownAlphabets();
    alphabets.push_back(RestrictedAlphabet(utf8Characters));
    return static_cast<unsigned>(alphabets.size() - 1);
}

void DocumentRestrictedAlphabet::addDummy()
{
    ownAlphabets().push_back(RestrictedAlphabet());
}

const RestrictedAlphabet& DocumentRestrictedAlphabet::alphabet(unsigned vocabulary) const
{
    KIVO_ASSERT(vocabulary > 0 && vocabulary <= _pAlphabets->size());
    return (*_pAlphabets)[vocabulary - 1];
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
    KIVO_ASSERT(other.alphabets().size() <= _pAlphabets->size());
    DocumentRestrictedAlphabet result(true);
    result.ownAlphabets().assign(_pAlphabets->begin() + static_cast<std::ptrdiff_t>(other.alphabets().size()),
                                 _pAlphabets->end());
    return result;
}

} // namespace FastInfoset
} // namespace Kivo
