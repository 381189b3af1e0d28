// C++ headers read into the code model. The text is the header's own (a
// line directive names it); what it declared at the top level is removed
// again, so inputs do not meet.

#include "fuzzsupport.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/parser.h"

#include <set>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo::CppParser;
    const char* const file = "/fuzz/header.h";
    std::set<Symbol*> before;
    for (auto it = NameSpace::root().begin(); it != NameSpace::root().end(); ++it)
        before.insert(it->second);
    std::istringstream istr(std::string("# 1 \"") + file + "\"\n" +
                            std::string(reinterpret_cast<const char*>(data), size));
    NameSpace::SymbolTable symbols;
    Kivo::Fuzz::expectingFailures([&] { Parser(symbols, file, istr).parse(); });
    std::set<Symbol*> added;
    for (auto it = NameSpace::root().begin(); it != NameSpace::root().end(); ++it)
    {
        if (!before.count(it->second))
            added.insert(it->second);
    }
    for (Symbol* pSymbol : added)
        delete pSymbol;
    return 0;
}
