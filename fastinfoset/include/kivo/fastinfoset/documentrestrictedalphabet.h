#ifndef KIVO_FASTINFOSET_DOCUMENTRESTRICTEDALPHABET_H
#define KIVO_FASTINFOSET_DOCUMENTRESTRICTEDALPHABET_H

#include "kivo/fastinfoset/restrictedalphabet.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The numbered restricted alphabets of a document: 1 numeric, 2 date and
// time, 3 to 15 reserved (empty), 16 and up added ones.
class DocumentRestrictedAlphabet
{
public:
    static const std::string NUMERIC_CHARACTERS;
    static const std::string DATE_TIME_CHARACTERS;

    DocumentRestrictedAlphabet();

    // Appends an alphabet; returns its position (its number minus one).
    // Alphabets are only ever added, never changed in place: copies of the
    // table share the list.
    unsigned add(const std::string& utf8Characters);
    // Alphabet by number, 1 to the number of alphabets; the reference is
    // valid until the table is changed or destroyed.
    const RestrictedAlphabet& alphabet(unsigned number) const;
    const std::vector<RestrictedAlphabet>& alphabets() const { return *_pAlphabets; }
    int charToIndex(unsigned number, int codePoint) const;
    int indexToChar(unsigned number, int index) const;

    // The alphabets at the positions beyond the other's (matched by position).
    DocumentRestrictedAlphabet operator-(const DocumentRestrictedAlphabet& other) const;

private:
    explicit DocumentRestrictedAlphabet(bool empty);
    void addDummy();
    // The list, the object's own: a shared one is copied first.
    std::vector<RestrictedAlphabet>& ownAlphabets();

    // Shared by copies until one of them changes: every vocabulary starts
    // with the same built-in alphabets, and a writer or parser made for a
    // small document would otherwise copy all of them.
    std::shared_ptr<std::vector<RestrictedAlphabet>> _pAlphabets;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
