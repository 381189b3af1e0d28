#ifndef KIVO_CPPPARSER_TOKENIZER_H
#define KIVO_CPPPARSER_TOKENIZER_H

#include "kivo/streamtokenizer.h"

#include <istream>

namespace Kivo
{
namespace CppParser
{

// The C++ tokenizer: operators, identifiers and keywords, string, character
// and number literals, comments and preprocessor lines, asked in that order;
// white space is skipped. Comments are handed out, for the documentation and
// the annotations they carry.
class Tokenizer : public StreamTokenizer
{
public:
    explicit Tokenizer(std::istream& istr);
    ~Tokenizer() override;
};

} // namespace CppParser
} // namespace Kivo

#endif
