// C++ text split into tokens, every value of each token read.

#include "fuzzsupport.h"
#include "kivo/cppparser/tokenizer.h"

#include <sstream>

// Pulls tokens until the end-of-file token and asks each one for all four values, whatever its
// class.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream istr(std::string(reinterpret_cast<const char*>(data), size));
    Kivo::CppParser::Tokenizer tokenizer(istr);
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            for (const Kivo::Token* pToken = tokenizer.next(); pToken->tokenClass() != Kivo::Token::EOF_TOKEN;
                 pToken = tokenizer.next())
            {
                (void)pToken->asString();
                (void)pToken->asChar();
                // Each conversion has its own guard: under the outer one alone, an exception here
                // would leave the loop and skip the remaining tokens.
                Kivo::Fuzz::expectingFailures([&] { (void)pToken->asInteger(); });
                Kivo::Fuzz::expectingFailures([&] { (void)pToken->asFloat(); });
            }
        });
    return 0;
}
