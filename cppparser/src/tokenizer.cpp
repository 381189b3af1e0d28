/*
 * Supplies the token kinds for splitting C++ source: the constructor registers one object of each
 * with the base StreamTokenizer, and only the comment token is passed with false.
 */
#include "kivo/cppparser/tokenizer.h"

#include "kivo/cppparser/cpptoken.h"

namespace Kivo
{
namespace CppParser
{

Tokenizer::Tokenizer(std::istream& istr) : StreamTokenizer(istr)
{
    addToken(new OperatorToken);
    addToken(new IdentifierToken);
    addToken(new StringLiteralToken);
    addToken(new CharLiteralToken);
    addToken(new NumberLiteralToken);
    addToken(new CommentToken, false);
    addToken(new PreprocessorToken);
    addToken(new WhitespaceToken);
}

Tokenizer::~Tokenizer() = default;

} // namespace CppParser
} // namespace Kivo
