#ifndef KIVO_TEXTITERATOR_H
#define KIVO_TEXTITERATOR_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

class TextEncoding;

// Walks the code points of a byte string in a given encoding. Neither the
// string nor the encoding is owned; both must outlive the iterator.
//
// An invalid sequence yields -1 and is skipped as a whole, as long as the
// encoding's byte map claims it to be, never beyond the end of the text.
//
//     for (TextIterator it(text, utf8), end(text); it != end; ++it)
//         use(*it);
class TextIterator
{
public:
    TextIterator();
    TextIterator(const std::string& str, const TextEncoding& encoding);
    TextIterator(std::string::const_iterator begin, std::string::const_iterator end,
                 const TextEncoding& encoding);
    // End iterators: no encoding, positioned at the end.
    explicit TextIterator(const std::string& str);
    explicit TextIterator(std::string::const_iterator end);
    TextIterator(const TextIterator& it);
    ~TextIterator();
    TextIterator& operator=(const TextIterator& it);
    void swap(TextIterator& it);

    // The code point at the position, or -1 for an invalid or truncated
    // sequence.
    int operator*() const;
    TextIterator& operator++();
    TextIterator operator++(int);

    // Compare positions only.
    bool operator==(const TextIterator& it) const { return _it == it._it; }
    bool operator!=(const TextIterator& it) const { return _it != it._it; }

private:
    const TextEncoding* _pEncoding;
    std::string::const_iterator _it;
    std::string::const_iterator _end;
};

inline void swap(TextIterator& it1, TextIterator& it2)
{
    it1.swap(it2);
}

} // namespace Kivo

#endif
