/*
 * Splits a stream into tokens by offering a character to the registered token objects in the order
 * they were added; the first whose start accepts it reads the rest in finish. The returned object
 * belongs to the tokenizer and is used again by later calls of next.
 */
#include "kivo/streamtokenizer.h"

#include "kivo/bugcheck.h"

namespace Kivo
{

StreamTokenizer::StreamTokenizer() : _pIstr(nullptr) {}

StreamTokenizer::StreamTokenizer(std::istream& istr) : _pIstr(&istr) {}

StreamTokenizer::~StreamTokenizer() = default;

void StreamTokenizer::attachToStream(std::istream& istr)
{
    _pIstr = &istr;
}

void StreamTokenizer::addToken(Token* pToken)
{
    KIVO_ASSERT_NOT_NULL(pToken);
    Token::Class tokenClass = pToken->tokenClass();
    addToken(pToken, tokenClass == Token::COMMENT || tokenClass == Token::WHITESPACE);
}

void StreamTokenizer::addToken(Token* pToken, bool ignore)
{
    KIVO_ASSERT_NOT_NULL(pToken);
    // Takes ownership before the list grows, so the token is freed if push_back throws.
    std::unique_ptr<Token> pOwned(pToken);
    _tokens.push_back(TokenEntry{std::move(pOwned), ignore});
}

const Token* StreamTokenizer::next()
{
    KIVO_ASSERT_NOT_NULL(_pIstr);

    using Traits = std::istream::traits_type;
    std::istream& istr = *_pIstr;
    int c = istr.get();
    auto it = _tokens.begin();
    while (c != Traits::eof() && it != _tokens.end())
    {
        Token& token = *it->pToken;
        if (token.start(Traits::to_char_type(c), istr))
        {
            token.finish(istr);
            if (!it->ignore)
                return &token;
            c = istr.get();
            // After an ignored token the next character is offered to all tokens again, from the
            // first.
            it = _tokens.begin();
        }
        else
        {
            ++it;
        }
    }
    if (c == Traits::eof())
        return &_eofToken;
    _invalidToken.start(Traits::to_char_type(c), istr);
    return &_invalidToken;
}

} // namespace Kivo
