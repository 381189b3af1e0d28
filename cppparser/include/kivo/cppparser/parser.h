#ifndef KIVO_CPPPARSER_PARSER_H
#define KIVO_CPPPARSER_PARSER_H

#include "kivo/countingstream.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/tokenizer.h"

#include <istream>
#include <string>
#include <vector>

namespace Kivo
{
class Token;

namespace CppParser
{

class Function;
class Enum;
class Struct;

// Reads one preprocessed C++ header into the code model: name spaces,
// classes with their bases and members, enumerations, functions with their
// parameters, variables, type definitions and "using" declarations. Only the
// part of the input that line directives attribute to the header itself is
// parsed; function bodies and initialisers are skipped by counting brackets.
// "///" comments document symbols, "//@" comments annotate them, and
// "// Package:" and "// Library:" comments name their package and library.
class Parser
{
public:
    // Every symbol created is also entered into globalSymbols under its name.
    Parser(NameSpace::SymbolTable& globalSymbols, const std::string& file, std::istream& istr);
    ~Parser();

    // Name spaces and classes nested deeper than this are refused.
    static constexpr std::size_t MAX_NESTING = 256;

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Throws SyntaxException at the first error, its message followed by
    // ": <path>(<line>)".
    void parse();

private:
    static bool isKeyword(const Token* pToken, int keyword);
    static bool isOperator(const Token* pToken, int op);
    // An identifier or the operator "::".
    static bool isIdentifier(const Token* pToken);
    static bool isEOF(const Token* pToken);

    const Token* next();
    const Token* nextToken();
    void skipForeignText();
    void handleLineDirective(const std::string& directive);

    void append(std::string& decl, const Token* pToken);
    void append(std::string& decl, const std::string& text);
    [[noreturn]] void syntaxError(const std::string& message);
    void expectOperator(const Token* pToken, int op, const std::string& expected);
    std::string declaredName(const std::string& decl);

    NameSpace* currentNameSpace() const;
    void checkNesting() const;
    void pushNameSpace(NameSpace* pNameSpace, int line, bool addToGlobal);
    void popNameSpace();
    void addSymbol(Symbol* pSymbol, int line, bool addToGlobal);
    int lineNumber() const;

    using Handler = const Token* (Parser::*)(const Token*);
    struct Rule
    {
        int keyword;
        Handler handler;
    };
    static const Rule FILE_RULES[];
    static const Rule MEMBER_RULES[];

    const Token* parseDeclaration(const Token* pNext, const Rule* pRules);
    const Token* parseFile(const Token* pNext);
    const Token* parseNameSpace(const Token* pNext);
    const Token* parseInline(const Token* pNext);
    const Token* parseUnion(const Token* pNext);
    const Token* parseClassDeclaration(const Token* pNext);
    const Token* parseClass(const Token* pNext, std::string& decl);
    const Token* parseBaseClassList(const Token* pNext, Struct* pClass);
    const Token* parseClassMembers(const Token* pNext);
    const Token* parseAccess(const Token* pNext);
    const Token* parseEnum(const Token* pNext);
    const Token* parseEnumValue(const Token* pNext, Enum* pEnum);
    const Token* parseTemplate(const Token* pNext);
    const Token* parseTemplateArgs(const Token* pNext, std::string& decl);
    const Token* parseTypeDef(const Token* pNext);
    const Token* parseUsing(const Token* pNext);
    const Token* parseFriend(const Token* pNext);
    const Token* parseExtern(const Token* pNext);
    const Token* parseVarFunc(const Token* pNext);
    const Token* parseVarFunc(const Token* pNext, std::string& decl);
    const Token* parseFunc(const Token* pNext, std::string& decl);
    const Token* parseParameters(const Token* pNext, Function* pFunction);
    const Token* parseIdentifier(const Token* pNext, std::string& id);
    const Token* skipBlock(const Token* pNext);
    const Token* skipParentheses(const Token* pNext);
    const Token* skipBrackets(const Token* pNext);
    const Token* skipAttributeSpecifiers(const Token* pNext);
    const Token* skipFunctionBody(const Token* pNext);
    bool startsAttributeSpecifier(const Token* pToken) const;

    NameSpace::SymbolTable& _globalSymbols;
    std::istream& _source;
    CountingInputStream _istr;
    Tokenizer _tokenizer;
    std::string _file;
    std::string _path;
    std::string _currentPath;
    bool _inFile;
    std::string _package;
    std::string _library;
    std::vector<NameSpace*> _nameSpaceStack;
    Symbol* _pCurrentSymbol;
    Symbol::Access _access;
    std::string _doc;
    std::string _attrs;
    std::string _directiveName;
    std::string _directivePath;
};

} // namespace CppParser
} // namespace Kivo

#endif
