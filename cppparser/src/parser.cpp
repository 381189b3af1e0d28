#include "kivo/cppparser/parser.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/attributesparser.h"
#include "kivo/cppparser/cpptoken.h"
#include "kivo/cppparser/enum.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/path.h"
#include "kivo/stringfunctions.h"

#include <sstream>

namespace Kivo
{
namespace CppParser
{

namespace
{

std::string tokenText(const Token* pToken)
{
    const CppToken* pCppToken = dynamic_cast<const CppToken*>(pToken);
    return pCppToken ? pCppToken->text() : pToken->asString();
}

bool isIdentifierToken(const Token* pToken)
{
    return pToken->tokenClass() == Token::IDENTIFIER;
}

bool isIdentifierOrKeyword(const Token* pToken)
{
    return pToken->tokenClass() == Token::IDENTIFIER || pToken->tokenClass() == Token::KEYWORD;
}

bool hasText(const Token* pToken, const char* text)
{
    return isIdentifierToken(pToken) && tokenText(pToken) == text;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string absolutePath(const std::string& file)
{
    Path path(file);
    path.makeAbsolute();
    return path.toString();
}

} // namespace

Parser::Parser(NameSpace::SymbolTable& globalSymbols, const std::string& file, std::istream& istr)
    : _globalSymbols(globalSymbols), _source(istr), _istr(istr), _tokenizer(_istr), _file(file),
      _path(absolutePath(file)), _currentPath(_path), _inFile(false), _pCurrentSymbol(nullptr),
      _access(Symbol::ACCESS_PUBLIC)
{
    _nameSpaceStack.push_back(&NameSpace::root());
}

Parser::~Parser() = default;

void Parser::parse()
{
    try
    {
        const Token* pNext = nextToken();
        pNext = parseFile(pNext);
        if (!isEOF(pNext))
            syntaxError("Additional tokens behind supposed EOF");
    }
    catch (const SyntaxException& exc)
    {
        std::string where = _currentPath;
        where += '(';
        where += NumberFormatter::format(lineNumber());
        where += ')';
        throw SyntaxException(exc.message(), where);
    }
}

bool Parser::isKeyword(const Token* pToken, int keyword)
{
    return pToken->tokenClass() == Token::KEYWORD && pToken->asInteger() == keyword;
}

bool Parser::isOperator(const Token* pToken, int op)
{
    return pToken->tokenClass() == Token::OPERATOR && pToken->asInteger() == op;
}

bool Parser::isIdentifier(const Token* pToken)
{
    return isIdentifierToken(pToken) || isOperator(pToken, OperatorToken::OP_DBL_COLON);
}

bool Parser::isEOF(const Token* pToken)
{
    return pToken->tokenClass() == Token::EOF_TOKEN;
}

// Comments are consumed here: documentation comments document the symbol
// just created or the next one; annotations and package and library markers
// count only in the header itself.
const Token* Parser::next()
{
    for (;;)
    {
        const Token* pNext = _tokenizer.next();
        if (pNext->tokenClass() == Token::SPECIAL_COMMENT)
        {
            const std::string text = pNext->asString();
            if (_pCurrentSymbol)
            {
                _pCurrentSymbol->addDocumentation(text);
                _doc.clear();
            }
            else if (_inFile)
            {
                if (!_doc.empty())
                    _doc += '\n';
                _doc += text;
            }
        }
        else if (pNext->tokenClass() == Token::COMMENT)
        {
            if (!_inFile)
                continue;
            const std::string text = tokenText(pNext);
            if (startsWith(text, "//@"))
                _attrs += text.substr(3);
            else if (startsWith(text, "// Package:"))
                _package = trim(text.substr(11));
            else if (startsWith(text, "// Library:"))
                _library = trim(text.substr(11));
        }
        else
        {
            return pNext;
        }
    }
}

// "# 12 "file"" or "#line 12 "file"": the next line is line 12 of file. The
// count goes up when the next line's first character is read, so it is set
// one below.
void Parser::handleLineDirective(const std::string& directive)
{
    std::istringstream istr(directive);
    Tokenizer tokenizer(istr);
    const Token* pToken = tokenizer.next();
    if (hasText(pToken, "line"))
        pToken = tokenizer.next();
    else if (pToken->tokenClass() != Token::INTEGER_LITERAL)
        return;
    if (pToken->tokenClass() != Token::INTEGER_LITERAL)
        return;
    _istr.setCurrentLineNumber(pToken->asInteger() - 1);
    pToken = tokenizer.next();
    if (pToken->tokenClass() == Token::STRING_LITERAL)
    {
        // Directives name the same few files over and over.
        const std::string name = pToken->asString();
        if (name != _directiveName)
        {
            _directiveName = name;
            _directivePath = absolutePath(name);
        }
        _currentPath = _directivePath;
        _inFile = icompare(_path, _currentPath) == 0;
    }
}

// The next token of the header's own text. Line directives are followed
// ("# 12 \"file\"" and "#line 12 \"file\""); other directives are ignored,
// and whatever they attribute to other files is passed over.
const Token* Parser::nextToken()
{
    for (;;)
    {
        const Token* pNext = next();
        if (pNext->tokenClass() == Token::PREPROCESSOR)
        {
            handleLineDirective(tokenText(pNext).substr(1));
            if (!_inFile)
                skipForeignText();
        }
        else if (_inFile || isEOF(pNext))
        {
            return pNext;
        }
        else
        {
            skipForeignText();
        }
    }
}

// Text that line directives attribute to other files (most of a
// preprocessed header) is passed over up to the next line that starts with
// '#', without making tokens of it: it is read straight from the caller's
// buffered stream, and the line count it misses is set again by the next
// directive. Comments and literals are stepped over whole, so a '#' inside
// them does not count; their comments are ignored, as they would be as
// tokens.
void Parser::skipForeignText()
{
    using Traits = std::char_traits<char>;
    // The tokenizer has looked one character ahead; take it from the
    // counting stream before reading past it.
    int c = _istr.get();
    std::streambuf& source = *_source.rdbuf();
    bool lineStart = false;
    while (c != Traits::eof())
    {
        if (c == '\n' || c == '\r')
        {
            lineStart = true;
        }
        else if (c == '/' && source.sgetc() == '*')
        {
            source.sbumpc();
            for (int prev = 0, d = source.sbumpc(); d != Traits::eof() && !(prev == '*' && d == '/');
                 d = source.sbumpc())
                prev = d;
            lineStart = false;
        }
        else if (c == '/' && source.sgetc() == '/')
        {
            for (int d = source.sgetc(); d != Traits::eof() && d != '\n' && d != '\r'; d = source.sgetc())
                source.sbumpc();
        }
        else if (c == '"' || c == '\'')
        {
            for (int d = source.sgetc(); d != Traits::eof() && d != '\n' && d != '\r'; d = source.sgetc())
            {
                source.sbumpc();
                if (d == c)
                    break;
                if (d == '\\')
                    source.sbumpc();
            }
            lineStart = false;
        }
        else if (c != ' ' && c != '\t')
        {
            lineStart = false;
        }
        if (lineStart && source.sgetc() == '#')
            return;
        c = source.sbumpc();
    }
}

void Parser::append(std::string& decl, const Token* pToken)
{
    KIVO_ASSERT_NOT_NULL(pToken);
    append(decl, tokenText(pToken));
}

// Joins tokens into declaration text: a blank between tokens, except before
// "::", ".", ")", "->", ",", "[", "]" and after a blank, "(", ")", ":", "[",
// "]" or "~"; a blank after the specifiers that always precede more text.
void Parser::append(std::string& decl, const std::string& text)
{
    static const char* const noBlankBefore[] = {"::", ".", ")", "->", ",", "[", "]"};
    static const char* const blankAfter[] = {"const",  "constexpr", "static",   "mutable",
                                             "inline", "volatile",  "register", "thread_local"};
    bool blank = !decl.empty() && std::string(" ():[]~").find(decl.back()) == std::string::npos;
    for (const char* token : noBlankBefore)
        blank = blank && text != token;
    if (blank)
        decl += ' ';
    decl += text;
    for (const char* word : blankAfter)
    {
        if (text == word)
        {
            decl += ' ';
            break;
        }
    }
}

void Parser::syntaxError(const std::string& message)
{
    throw SyntaxException("Expected", message);
}

void Parser::expectOperator(const Token* pToken, int op, const std::string& expected)
{
    if (!isOperator(pToken, op))
        syntaxError(expected + ", found " + tokenText(pToken));
}

NameSpace* Parser::currentNameSpace() const
{
    return _nameSpaceStack.back();
}

// Each level of name spaces and classes is a recursion of the parser:
// bounded, so that a hostile header ends with an error instead of
// overflowing the stack. Checked before a level's symbol is made.
void Parser::checkNesting() const
{
    if (_nameSpaceStack.size() > MAX_NESTING)
        throw SyntaxException("Name spaces and classes nested deeper than " + std::to_string(MAX_NESTING) +
                              " levels");
}

void Parser::pushNameSpace(NameSpace* pNameSpace, int line, bool addToGlobal)
{
    addSymbol(pNameSpace, line, addToGlobal);
    _nameSpaceStack.push_back(pNameSpace);
}

void Parser::popNameSpace()
{
    _nameSpaceStack.pop_back();
}

void Parser::addSymbol(Symbol* pSymbol, int line, bool addToGlobal)
{
    pSymbol->setLineNumber(line);
    pSymbol->setFileName(_currentPath);
    pSymbol->setPackage(_package);
    pSymbol->setLibrary(_library);
    pSymbol->setAccess(_access);
    _pCurrentSymbol = pSymbol;
    if (addToGlobal)
        _globalSymbols.insert(NameSpace::SymbolTable::value_type(pSymbol->name(), pSymbol));
    if (!_doc.empty())
        pSymbol->addDocumentation(_doc);
    if (!_attrs.empty())
    {
        Attributes attrs;
        std::istringstream istr(_attrs);
        _attrs.clear();
        AttributesParser parser(attrs, istr);
        parser.parse();
        pSymbol->setAttributes(attrs);
    }
    _doc.clear();
}

int Parser::lineNumber() const
{
    return _istr.lines();
}

// The declarations that start with a keyword of their own; any other
// keyword or identifier starts a variable or function.
const Parser::Rule Parser::FILE_RULES[] = {{IdentifierToken::KW_CLASS, &Parser::parseClassDeclaration},
                                           {IdentifierToken::KW_STRUCT, &Parser::parseClassDeclaration},
                                           {IdentifierToken::KW_ENUM, &Parser::parseEnum},
                                           {IdentifierToken::KW_NAMESPACE, &Parser::parseNameSpace},
                                           {IdentifierToken::KW_TEMPLATE, &Parser::parseTemplate},
                                           {IdentifierToken::KW_TYPEDEF, &Parser::parseTypeDef},
                                           {IdentifierToken::KW_USING, &Parser::parseUsing},
                                           {IdentifierToken::KW_INLINE, &Parser::parseInline},
                                           {IdentifierToken::KW_UNION, &Parser::parseUnion},
                                           {0, nullptr}};

const Parser::Rule Parser::MEMBER_RULES[] = {{IdentifierToken::KW_CLASS, &Parser::parseClassDeclaration},
                                             {IdentifierToken::KW_STRUCT, &Parser::parseClassDeclaration},
                                             {IdentifierToken::KW_ENUM, &Parser::parseEnum},
                                             {IdentifierToken::KW_FRIEND, &Parser::parseFriend},
                                             {IdentifierToken::KW_PRIVATE, &Parser::parseAccess},
                                             {IdentifierToken::KW_PROTECTED, &Parser::parseAccess},
                                             {IdentifierToken::KW_PUBLIC, &Parser::parseAccess},
                                             {IdentifierToken::KW_TEMPLATE, &Parser::parseTemplate},
                                             {IdentifierToken::KW_TYPEDEF, &Parser::parseTypeDef},
                                             {IdentifierToken::KW_UNION, &Parser::parseUnion},
                                             {0, nullptr}};

const Token* Parser::parseDeclaration(const Token* pNext, const Rule* pRules)
{
    if (startsAttributeSpecifier(pNext))
        return skipAttributeSpecifiers(pNext);
    for (; pRules->handler; ++pRules)
    {
        if (isKeyword(pNext, pRules->keyword))
            return (this->*pRules->handler)(pNext);
    }
    return parseVarFunc(pNext);
}

const Token* Parser::parseFile(const Token* pNext)
{
    while (isIdentifier(pNext) || pNext->tokenClass() == Token::KEYWORD || startsAttributeSpecifier(pNext))
        pNext = parseDeclaration(pNext, FILE_RULES);
    return pNext;
}

const Token* Parser::parseNameSpace(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_NAMESPACE));
    pNext = skipAttributeSpecifiers(nextToken());
    _access = Symbol::ACCESS_PUBLIC;
    // An unnamed name space holds what only its own file sees; the model
    // keeps nothing of it.
    if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
        return skipBlock(pNext);
    // "namespace A::B {" opens B inside A.
    std::vector<std::string> names;
    for (;;)
    {
        if (!isIdentifierToken(pNext))
            syntaxError("namespace name");
        names.push_back(tokenText(pNext));
        pNext = nextToken();
        if (!isOperator(pNext, OperatorToken::OP_DBL_COLON))
            break;
        pNext = nextToken();
    }
    pNext = skipAttributeSpecifiers(pNext);
    expectOperator(pNext, OperatorToken::OP_OPENBRACE, "{");
    for (const std::string& name : names)
    {
        checkNesting();
        // Only a name space of this very scope is reopened: one of the same
        // name further out is another name space.
        Symbol* pSymbol = currentNameSpace()->findOwn(name);
        if (pSymbol && (pSymbol->kind() == Symbol::KIND_NAMESPACE || pSymbol->kind() == Symbol::KIND_STRUCT))
        {
            pushNameSpace(static_cast<NameSpace*>(pSymbol), -1, false);
        }
        else
        {
            pushNameSpace(new NameSpace(name, currentNameSpace()), -1, true);
        }
    }
    pNext = nextToken();
    pNext = parseFile(pNext);
    expectOperator(pNext, OperatorToken::OP_CLOSEBRACE, "}");
    pNext = nextToken();
    for (std::size_t i = 0; i < names.size(); ++i)
        popNameSpace();
    return pNext;
}

// "inline namespace" is a name space like any other; any other inline
// declaration a variable or function.
const Token* Parser::parseInline(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_INLINE));
    std::string decl;
    append(decl, pNext);
    pNext = nextToken();
    if (isKeyword(pNext, IdentifierToken::KW_NAMESPACE))
        return parseNameSpace(pNext);
    return parseVarFunc(pNext, decl);
}

const Token* Parser::parseClassDeclaration(const Token* pNext)
{
    std::string decl;
    return parseClass(pNext, decl);
}

const Token* Parser::parseClass(const Token* pNext, std::string& decl)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_CLASS) || isKeyword(pNext, IdentifierToken::KW_STRUCT));
    _pCurrentSymbol = nullptr;
    const bool isClass = isKeyword(pNext, IdentifierToken::KW_CLASS);
    const int line = lineNumber();
    const Symbol::Access prevAccess = _access;
    append(decl, pNext);
    const Symbol::Access memberAccess = isClass ? Symbol::ACCESS_PRIVATE : Symbol::ACCESS_PUBLIC;

    // Attributes such as __attribute__((visibility("default"))) may stand
    // between the keyword and the name.
    pNext = skipAttributeSpecifiers(nextToken());
    if (!isIdentifierToken(pNext))
        syntaxError("class/struct name");
    append(decl, pNext);
    pNext = nextToken();
    bool isFinal = false;
    if (hasText(pNext, "final"))
    {
        isFinal = true;
        pNext = nextToken();
    }

    if (isOperator(pNext, OperatorToken::OP_SEMICOLON))
    {
        // A forward declaration creates nothing.
    }
    else if (isOperator(pNext, OperatorToken::OP_LT))
    {
        // A specialisation such as Foo<int> is skipped.
        while (!isOperator(pNext, OperatorToken::OP_OPENBRACE) && !isEOF(pNext))
            pNext = nextToken();
        expectOperator(pNext, OperatorToken::OP_OPENBRACE, "{");
        pNext = skipBlock(pNext);
        expectOperator(pNext, OperatorToken::OP_SEMICOLON, ";");
    }
    else if (!isOperator(pNext, OperatorToken::OP_COLON) && !isOperator(pNext, OperatorToken::OP_OPENBRACE))
    {
        // An elaborated type specifier starting a variable or function.
        return parseVarFunc(pNext, decl);
    }
    else
    {
        checkNesting();
        Struct* pClass = new Struct(decl, isClass, currentNameSpace());
        if (isFinal)
            pClass->makeFinal();
        pushNameSpace(pClass, line, true);
        _access = memberAccess;
        if (isOperator(pNext, OperatorToken::OP_COLON))
            pNext = parseBaseClassList(nextToken(), pClass);
        expectOperator(pNext, OperatorToken::OP_OPENBRACE, "{");
        pNext = parseClassMembers(pNext);
        expectOperator(pNext, OperatorToken::OP_CLOSEBRACE, "}");
        pNext = nextToken();
        expectOperator(pNext, OperatorToken::OP_SEMICOLON, ";");
        popNameSpace();
    }
    pNext = nextToken();
    _access = prevAccess;
    _pCurrentSymbol = nullptr;
    return pNext;
}

const Token* Parser::parseBaseClassList(const Token* pNext, Struct* pClass)
{
    while (isIdentifier(pNext) || pNext->tokenClass() == Token::KEYWORD)
    {
        Symbol::Access access = _access;
        bool isVirtual = false;
        while (pNext->tokenClass() == Token::KEYWORD)
        {
            if (isKeyword(pNext, IdentifierToken::KW_PRIVATE))
                access = Symbol::ACCESS_PRIVATE;
            else if (isKeyword(pNext, IdentifierToken::KW_PROTECTED))
                access = Symbol::ACCESS_PROTECTED;
            else if (isKeyword(pNext, IdentifierToken::KW_PUBLIC))
                access = Symbol::ACCESS_PUBLIC;
            else if (isKeyword(pNext, IdentifierToken::KW_VIRTUAL))
                isVirtual = true;
            else
                syntaxError("public, protected, private or virtual");
            pNext = nextToken();
        }
        if (!isIdentifier(pNext))
            syntaxError("identifier");
        std::string name;
        pNext = parseIdentifier(pNext, name);
        if (isOperator(pNext, OperatorToken::OP_LT))
            pNext = parseTemplateArgs(pNext, name);
        pClass->addBase(name, access, isVirtual);
        if (isOperator(pNext, OperatorToken::OP_COMMA))
            pNext = nextToken();
    }
    return pNext;
}

const Token* Parser::parseClassMembers(const Token* pNext)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_OPENBRACE));
    pNext = nextToken();
    while (isIdentifier(pNext) || pNext->tokenClass() == Token::KEYWORD ||
           isOperator(pNext, OperatorToken::OP_COMPL) || startsAttributeSpecifier(pNext))
        pNext = parseDeclaration(pNext, MEMBER_RULES);
    return pNext;
}

// An access label ends the documentation of what came before it, so a
// "///" comment after "public:" documents the next member.
const Token* Parser::parseAccess(const Token* pNext)
{
    _pCurrentSymbol = nullptr;
    if (isKeyword(pNext, IdentifierToken::KW_PRIVATE))
        _access = Symbol::ACCESS_PRIVATE;
    else if (isKeyword(pNext, IdentifierToken::KW_PROTECTED))
        _access = Symbol::ACCESS_PROTECTED;
    else
        _access = Symbol::ACCESS_PUBLIC;
    pNext = nextToken();
    expectOperator(pNext, OperatorToken::OP_COLON, ":");
    return nextToken();
}

const Token* Parser::parseEnum(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_ENUM));
    _pCurrentSymbol = nullptr;
    const int line = lineNumber();
    pNext = nextToken();
    // A scoped enumeration ("enum class") is modelled as a plain one.
    if (isKeyword(pNext, IdentifierToken::KW_CLASS) || isKeyword(pNext, IdentifierToken::KW_STRUCT))
        pNext = nextToken();
    pNext = skipAttributeSpecifiers(pNext);
    std::string name;
    if (isIdentifierToken(pNext))
    {
        name = tokenText(pNext);
        pNext = nextToken();
    }
    // The underlying type ("enum E : unsigned char") is not kept.
    if (isOperator(pNext, OperatorToken::OP_COLON))
    {
        while (!isOperator(pNext, OperatorToken::OP_OPENBRACE) &&
               !isOperator(pNext, OperatorToken::OP_SEMICOLON) && !isEOF(pNext))
            pNext = nextToken();
    }
    // An opaque declaration ("enum class E : int;") defines nothing yet.
    if (isOperator(pNext, OperatorToken::OP_SEMICOLON))
        return nextToken();
    expectOperator(pNext, OperatorToken::OP_OPENBRACE, "{");
    Enum* pEnum = new Enum(name, currentNameSpace());
    addSymbol(pEnum, line, true);
    pNext = nextToken();
    while (isIdentifierToken(pNext))
        pNext = parseEnumValue(pNext, pEnum);
    expectOperator(pNext, OperatorToken::OP_CLOSEBRACE, "}");
    pNext = nextToken();
    expectOperator(pNext, OperatorToken::OP_SEMICOLON, ";");
    pNext = nextToken();
    _pCurrentSymbol = nullptr;
    return pNext;
}

const Token* Parser::parseEnumValue(const Token* pNext, Enum* pEnum)
{
    _pCurrentSymbol = nullptr;
    _doc.clear();
    const int line = lineNumber();
    const std::string name = tokenText(pNext);
    std::string value;
    pNext = nextToken();
    if (isOperator(pNext, OperatorToken::OP_ASSIGN))
    {
        pNext = nextToken();
        while (!isOperator(pNext, OperatorToken::OP_COMMA) &&
               !isOperator(pNext, OperatorToken::OP_CLOSEBRACE) && !isEOF(pNext))
        {
            append(value, pNext);
            pNext = nextToken();
        }
    }
    addSymbol(new EnumValue(name, value, pEnum), line, true);
    if (isOperator(pNext, OperatorToken::OP_COMMA))
        pNext = nextToken();
    else if (!isOperator(pNext, OperatorToken::OP_CLOSEBRACE))
        syntaxError(", or }");
    return pNext;
}

// A union, named or not, with the variables it declares: the model keeps
// nothing of it.
const Token* Parser::parseUnion(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_UNION));
    _pCurrentSymbol = nullptr;
    while (!isOperator(pNext, OperatorToken::OP_SEMICOLON) && !isEOF(pNext))
        pNext = isOperator(pNext, OperatorToken::OP_OPENBRACE) ? skipBlock(pNext) : nextToken();
    return isEOF(pNext) ? pNext : nextToken();
}

const Token* Parser::parseTemplate(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_TEMPLATE));
    std::string decl;
    append(decl, pNext);
    pNext = nextToken();
    expectOperator(pNext, OperatorToken::OP_LT, "<");
    pNext = parseTemplateArgs(pNext, decl);
    if (isKeyword(pNext, IdentifierToken::KW_CLASS) || isKeyword(pNext, IdentifierToken::KW_STRUCT))
        return parseClass(pNext, decl);
    return parseVarFunc(pNext, decl);
}

// Appends "<" and the tokens up to its matching ">". A ">>" closes two
// lists, as in Base<std::vector<int>>; brackets inside parentheses are
// comparisons and shifts and are not counted.
const Token* Parser::parseTemplateArgs(const Token* pNext, std::string& decl)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_LT));
    int depth = 0;
    int parentheses = 0;
    do
    {
        if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
            ++parentheses;
        else if (isOperator(pNext, OperatorToken::OP_CLOSEPARENT))
            --parentheses;
        else if (parentheses <= 0 && isOperator(pNext, OperatorToken::OP_LT))
            ++depth;
        else if (parentheses <= 0 && isOperator(pNext, OperatorToken::OP_GT))
            --depth;
        else if (parentheses <= 0 && isOperator(pNext, OperatorToken::OP_SHR))
            depth -= 2;
        append(decl, pNext);
        pNext = nextToken();
    } while (depth > 0 && !isEOF(pNext));
    return pNext;
}

// Braces are counted, so that a typedef of a struct with a body stays whole.
const Token* Parser::parseTypeDef(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_TYPEDEF));
    _pCurrentSymbol = nullptr;
    const int line = lineNumber();
    std::string decl;
    int braces = 0;
    while ((braces > 0 || !isOperator(pNext, OperatorToken::OP_SEMICOLON)) && !isEOF(pNext))
    {
        if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
            ++braces;
        else if (isOperator(pNext, OperatorToken::OP_CLOSEBRACE))
            --braces;
        append(decl, pNext);
        pNext = nextToken();
    }
    addSymbol(new TypeDef(decl, currentNameSpace()), line, true);
    pNext = nextToken();
    _pCurrentSymbol = nullptr;
    return pNext;
}

const Token* Parser::parseUsing(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_USING));
    pNext = nextToken();
    if (isKeyword(pNext, IdentifierToken::KW_NAMESPACE))
    {
        pNext = nextToken();
        if (!isIdentifier(pNext))
            syntaxError("identifier");
        std::string name;
        pNext = parseIdentifier(pNext, name);
        currentNameSpace()->importNameSpace(name);
    }
    else if (isIdentifier(pNext))
    {
        std::string name;
        pNext = parseIdentifier(pNext, name);
        // An alias declaration ("using T = ...;") names a type the model
        // does not keep; it is passed over.
        if (isOperator(pNext, OperatorToken::OP_ASSIGN))
        {
            while (!isOperator(pNext, OperatorToken::OP_SEMICOLON) && !isEOF(pNext))
            {
                if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
                    pNext = skipBlock(pNext);
                else if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
                    pNext = skipParentheses(pNext);
                else
                    pNext = nextToken();
            }
        }
        else
        {
            currentNameSpace()->importSymbol(name);
        }
    }
    if (!isOperator(pNext, OperatorToken::OP_SEMICOLON))
        syntaxError("semicolon");
    return nextToken();
}

// A friend declaration, or a friend function defined in the class, creates
// nothing.
const Token* Parser::parseFriend(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_FRIEND));
    while (!isOperator(pNext, OperatorToken::OP_SEMICOLON) && !isEOF(pNext))
    {
        if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
        {
            pNext = skipBlock(pNext);
            return isOperator(pNext, OperatorToken::OP_SEMICOLON) ? nextToken() : pNext;
        }
        pNext = nextToken();
    }
    return isEOF(pNext) ? pNext : nextToken();
}

const Token* Parser::parseExtern(const Token* pNext)
{
    KIVO_ASSERT(isKeyword(pNext, IdentifierToken::KW_EXTERN));
    pNext = nextToken();
    if (pNext->tokenClass() == Token::STRING_LITERAL)
        pNext = nextToken();
    if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
    {
        pNext = skipBlock(pNext);
    }
    else
    {
        // A declaration, or a function defined in place, whose body ends it.
        while (!isOperator(pNext, OperatorToken::OP_SEMICOLON) && !isEOF(pNext))
        {
            if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
                return skipBlock(pNext);
            pNext = nextToken();
        }
    }
    if (isOperator(pNext, OperatorToken::OP_SEMICOLON))
        pNext = nextToken();
    return pNext;
}

const Token* Parser::parseVarFunc(const Token* pNext)
{
    std::string decl;
    return parseVarFunc(pNext, decl);
}

const Token* Parser::parseVarFunc(const Token* pNext, std::string& decl)
{
    _pCurrentSymbol = nullptr;
    if (isKeyword(pNext, IdentifierToken::KW_EXTERN))
        return parseExtern(pNext);
    const int line = lineNumber();
    // A "(" inside template arguments, as in std::function<void(int)>, is
    // part of the type, not the start of a parameter list. The token after
    // "operator" names the operator and opens no brackets.
    // A member alias ("using Name = type;") has no parameter list, whatever
    // parentheses its type holds.
    const bool isAlias = isKeyword(pNext, IdentifierToken::KW_USING);
    append(decl, pNext);
    bool isOperatorKeyword = isKeyword(pNext, IdentifierToken::KW_OPERATOR);
    int angles = 0;
    pNext = nextToken();
    while (!isOperator(pNext, OperatorToken::OP_SEMICOLON) &&
           !(angles <= 0 && !isAlias && isOperator(pNext, OperatorToken::OP_OPENPARENT)) && !isEOF(pNext))
    {
        if (!isOperatorKeyword && isOperator(pNext, OperatorToken::OP_LT))
            ++angles;
        else if (!isOperatorKeyword && isOperator(pNext, OperatorToken::OP_GT))
            --angles;
        else if (!isOperatorKeyword && isOperator(pNext, OperatorToken::OP_SHR))
            angles -= 2;
        append(decl, pNext);
        isOperatorKeyword = isKeyword(pNext, IdentifierToken::KW_OPERATOR);
        pNext = nextToken();
    }
    if (isOperator(pNext, OperatorToken::OP_SEMICOLON))
    {
        // A definition of a member declared elsewhere (int Foo::count = 0;)
        // resolves to it and creates nothing; so does a second declaration
        // of a name in the same scope.
        const std::string name = declaredName(decl);
        NameSpace* pScope = currentNameSpace();
        bool known = false;
        if (name.find(':') != std::string::npos)
        {
            known = pScope->lookup(name) != nullptr;
        }
        else
        {
            for (NameSpace::Iterator it = pScope->begin(); it != pScope->end() && !known; ++it)
                known = it->first == name;
        }
        // An alias of a function type ("using F = void (*)(int);") names no
        // variable that its text would give a name to; it is passed over.
        const bool functionAlias = isAlias && decl.find('(') != std::string::npos;
        if (!known && !functionAlias)
            addSymbol(new Variable(decl, pScope), line, true);
        pNext = nextToken();
    }
    else if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
    {
        if (isOperatorKeyword)
        {
            // The call operator: "operator ()" followed by its parameter list.
            decl += " (";
            pNext = nextToken();
            expectOperator(pNext, OperatorToken::OP_CLOSEPARENT, ")");
            decl += ")";
            pNext = nextToken();
            expectOperator(pNext, OperatorToken::OP_OPENPARENT, "(");
        }
        pNext = parseFunc(pNext, decl);
    }
    _pCurrentSymbol = nullptr;
    return pNext;
}

// The name a declaration declares; a qualified name must end in an
// identifier ("A::" names nothing).
std::string Parser::declaredName(const std::string& decl)
{
    std::string name = Symbol::nameFromDeclaration(decl);
    if (!name.empty() && name.back() == ':')
        syntaxError("identifier");
    return name;
}

const Token* Parser::parseFunc(const Token* pNext, std::string& decl)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_OPENPARENT));
    const int line = lineNumber();
    const std::string name = declaredName(decl);
    Function* pFunction = nullptr;
    if (name.find(':') == std::string::npos)
    {
        pFunction = new Function(decl, currentNameSpace());
        addSymbol(pFunction, line, true);
    }
    pNext = parseParameters(pNext, pFunction);
    expectOperator(pNext, OperatorToken::OP_CLOSEPARENT, ")");
    pNext = nextToken();

    // Qualifiers after the parameter list. Attributes and other words (such
    // as volatile or a macro name) are skipped; so are reference qualifiers
    // and a trailing return type.
    for (;;)
    {
        if (isKeyword(pNext, IdentifierToken::KW_CONST))
        {
            if (pFunction)
                pFunction->makeConst();
            pNext = nextToken();
        }
        else if (isKeyword(pNext, IdentifierToken::KW_THROW) || isOperator(pNext, OperatorToken::OP_ARROW))
        {
            while (!isOperator(pNext, OperatorToken::OP_ASSIGN) &&
                   !isOperator(pNext, OperatorToken::OP_SEMICOLON) &&
                   !isOperator(pNext, OperatorToken::OP_OPENBRACE) && !isEOF(pNext))
                pNext = nextToken();
        }
        else if (isKeyword(pNext, IdentifierToken::KW_NOEXCEPT))
        {
            if (pFunction)
                pFunction->makeNoexcept();
            pNext = nextToken();
            if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
                pNext = skipParentheses(pNext);
        }
        else if (hasText(pNext, "override"))
        {
            if (pFunction)
                pFunction->makeOverride();
            pNext = nextToken();
        }
        else if (hasText(pNext, "final"))
        {
            if (pFunction)
                pFunction->makeFinal();
            pNext = nextToken();
        }
        else if (startsAttributeSpecifier(pNext))
        {
            pNext = skipAttributeSpecifiers(pNext);
        }
        else if (isIdentifierOrKeyword(pNext) || isOperator(pNext, OperatorToken::OP_BITAND) ||
                 isOperator(pNext, OperatorToken::OP_AND))
        {
            pNext = nextToken();
        }
        else
        {
            break;
        }
    }

    if (isOperator(pNext, OperatorToken::OP_ASSIGN))
    {
        pNext = nextToken();
        const bool isDefault = isKeyword(pNext, IdentifierToken::KW_DEFAULT);
        const bool isDelete = isKeyword(pNext, IdentifierToken::KW_DELETE);
        if (!isDefault && !isDelete && pNext->tokenClass() != Token::INTEGER_LITERAL)
            syntaxError("0, default or delete");
        pNext = nextToken();
        if (pFunction)
        {
            if (isDefault)
                pFunction->makeDefault();
            if (isDelete)
                pFunction->makeDelete();
            pFunction->makePureVirtual();
        }
        expectOperator(pNext, OperatorToken::OP_SEMICOLON, ";");
    }
    else if (isOperator(pNext, OperatorToken::OP_OPENBRACE) || isOperator(pNext, OperatorToken::OP_COLON))
    {
        pNext = skipFunctionBody(pNext);
        if (!pFunction)
        {
            Symbol* pSymbol = currentNameSpace()->lookup(name);
            if (pSymbol && pSymbol->kind() == Symbol::KIND_FUNCTION)
                pFunction = static_cast<Function*>(pSymbol);
        }
        if (pFunction)
            pFunction->makeInline();
    }
    else
    {
        expectOperator(pNext, OperatorToken::OP_SEMICOLON, ";");
    }
    if (isOperator(pNext, OperatorToken::OP_SEMICOLON))
        pNext = nextToken();
    return pNext;
}

// Skips a constructor's initialiser list, if any, and the body. An
// initialiser is a name followed by parentheses or braces; the body's brace
// is the first one that follows a closed initialiser (or the colon-less
// start), so brace initialisers are not taken for the body.
const Token* Parser::skipFunctionBody(const Token* pNext)
{
    if (isOperator(pNext, OperatorToken::OP_COLON))
    {
        pNext = nextToken();
        bool afterInitializer = false;
        while (!isEOF(pNext))
        {
            if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
            {
                pNext = skipParentheses(pNext);
                afterInitializer = true;
            }
            else if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
            {
                if (afterInitializer)
                    break;
                pNext = skipBlock(pNext);
                afterInitializer = true;
            }
            else
            {
                afterInitializer = false;
                pNext = nextToken();
            }
        }
    }
    expectOperator(pNext, OperatorToken::OP_OPENBRACE, "{");
    return skipBlock(pNext);
}

const Token* Parser::parseParameters(const Token* pNext, Function* pFunction)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_OPENPARENT));
    pNext = nextToken();
    while (!isOperator(pNext, OperatorToken::OP_CLOSEPARENT) && !isEOF(pNext))
    {
        std::string param;
        int parentheses = 0;
        int angles = 0;
        while (!isEOF(pNext) && (parentheses > 0 || angles > 0 ||
                                 (!isOperator(pNext, OperatorToken::OP_CLOSEPARENT) &&
                                  !isOperator(pNext, OperatorToken::OP_COMMA))))
        {
            if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
                ++parentheses;
            else if (isOperator(pNext, OperatorToken::OP_CLOSEPARENT))
                --parentheses;
            else if (isOperator(pNext, OperatorToken::OP_LT))
                ++angles;
            else if (isOperator(pNext, OperatorToken::OP_GT))
                --angles;
            else if (parentheses <= 0 && isOperator(pNext, OperatorToken::OP_SHR))
                angles -= 2;
            append(param, pNext);
            pNext = nextToken();
        }
        if (isOperator(pNext, OperatorToken::OP_COMMA))
            pNext = nextToken();
        if (pFunction && !param.empty() && param != "void")
            pFunction->addParameter(new Parameter(param, pFunction));
    }
    return pNext;
}

const Token* Parser::parseIdentifier(const Token* pNext, std::string& id)
{
    KIVO_ASSERT(pNext->tokenClass() == Token::IDENTIFIER || isOperator(pNext, OperatorToken::OP_DBL_COLON));
    id += tokenText(pNext);
    if (isOperator(pNext, OperatorToken::OP_DBL_COLON))
    {
        pNext = nextToken();
        if (!isIdentifierToken(pNext))
            syntaxError("identifier");
        id += tokenText(pNext);
    }
    pNext = nextToken();
    while (isOperator(pNext, OperatorToken::OP_DBL_COLON))
    {
        id += "::";
        pNext = nextToken();
        if (!isIdentifierToken(pNext))
            syntaxError("identifier");
        id += tokenText(pNext);
        pNext = nextToken();
    }
    return pNext;
}

const Token* Parser::skipBlock(const Token* pNext)
{
    KIVO_ASSERT(isOperator(pNext, OperatorToken::OP_OPENBRACE));
    int depth = 1;
    while (depth > 0)
    {
        pNext = nextToken();
        if (isEOF(pNext))
            return pNext;
        if (isOperator(pNext, OperatorToken::OP_OPENBRACE))
            ++depth;
        else if (isOperator(pNext, OperatorToken::OP_CLOSEBRACE))
            --depth;
    }
    return nextToken();
}

// From "(" to the token after its matching ")".
const Token* Parser::skipParentheses(const Token* pNext)
{
    int depth = 0;
    do
    {
        if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
            ++depth;
        else if (isOperator(pNext, OperatorToken::OP_CLOSEPARENT))
            --depth;
        pNext = nextToken();
    } while (depth > 0 && !isEOF(pNext));
    return pNext;
}

// From "[" to the token after its matching "]".
const Token* Parser::skipBrackets(const Token* pNext)
{
    int depth = 0;
    do
    {
        if (isOperator(pNext, OperatorToken::OP_OPENBRACKET))
            ++depth;
        else if (isOperator(pNext, OperatorToken::OP_CLOSEBRACKET))
            --depth;
        pNext = nextToken();
    } while (depth > 0 && !isEOF(pNext));
    return pNext;
}

// "[[...]]", "__attribute__((...))" (also spelled "__attribute"), "__declspec(...)" and "alignas(...)"
// say nothing the model keeps.
bool Parser::startsAttributeSpecifier(const Token* pToken) const
{
    return isOperator(pToken, OperatorToken::OP_OPENBRACKET) || hasText(pToken, "__attribute__") ||
           hasText(pToken, "__attribute") || hasText(pToken, "__declspec") ||
           isKeyword(pToken, IdentifierToken::KW_ALIGNAS);
}

const Token* Parser::skipAttributeSpecifiers(const Token* pNext)
{
    while (startsAttributeSpecifier(pNext))
    {
        if (isOperator(pNext, OperatorToken::OP_OPENBRACKET))
        {
            pNext = skipBrackets(pNext);
        }
        else
        {
            pNext = nextToken();
            if (isOperator(pNext, OperatorToken::OP_OPENPARENT))
                pNext = skipParentheses(pNext);
        }
    }
    return pNext;
}

} // namespace CppParser
} // namespace Kivo
