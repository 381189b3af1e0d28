#ifndef KIVO_STREAMTOKENIZER_H
#define KIVO_STREAMTOKENIZER_H

#include "kivo/token.h"

#include <istream>
#include <memory>
#include <vector>

namespace Kivo
{

// Splits a character stream into tokens of the kinds registered with it. The
// next character is offered to the registered tokens in registration order;
// the first one that accepts it reads the token. A token registered as
// ignored is read and skipped. A character that no token accepts comes back
// as an InvalidToken holding it; the end of the input as an EOFToken, on
// every call from then on.
class StreamTokenizer
{
public:
    StreamTokenizer();
    explicit StreamTokenizer(std::istream& istr);
    // Deletes the registered tokens; the stream is not owned.
    virtual ~StreamTokenizer();

    StreamTokenizer(const StreamTokenizer&) = delete;
    StreamTokenizer& operator=(const StreamTokenizer&) = delete;

    void attachToStream(std::istream& istr);

    // Takes ownership of pToken. Comments and white space are ignored.
    void addToken(Token* pToken);

    // Takes ownership of pToken, ignored or not as given.
    void addToken(Token* pToken, bool ignore);

    // The next token that is not ignored. The token object belongs to the
    // tokenizer; its value changes when the same kind is read again.
    const Token* next();

private:
    struct TokenEntry
    {
        std::unique_ptr<Token> pToken;
        bool ignore;
    };

    std::vector<TokenEntry> _tokens;
    std::istream* _pIstr;
    InvalidToken _invalidToken;
    EOFToken _eofToken;
};

} // namespace Kivo

#endif
