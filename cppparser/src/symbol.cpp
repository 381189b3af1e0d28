#include "kivo/cppparser/symbol.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/namespace.h"

#include <atomic>
#include <cctype>

namespace Kivo
{
namespace CppParser
{

namespace
{

std::atomic<int> nextSymbolId{0};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a declaration text by signed position: anything outside the text is
// '\0', so the backward and forward scans below can never leave it.
class DeclText
{
public:
    explicit DeclText(const std::string& text) : _text(text), _length(static_cast<long>(text.size())) {}

    char at(long pos) const
    {
        return pos >= 0 && pos < _length ? _text[static_cast<std::size_t>(pos)] : '\0';
    }
    long length() const { return _length; }

    long find(char c, long from = 0) const
    {
        std::string::size_type pos = _text.find(c, static_cast<std::string::size_type>(from));
        return pos == std::string::npos ? -1 : static_cast<long>(pos);
    }

    long findOutsideTemplateArguments(char c) const
    {
        int depth = 0;
        for (long pos = 0; pos < _length; ++pos)
        {
            const char ch = at(pos);
            if (ch == c && depth <= 0)
                return pos;
            if (ch == '<')
                ++depth;
            else if (ch == '>')
                --depth;
        }
        return -1;
    }

    long find(const char* s) const
    {
        std::string::size_type pos = _text.find(s);
        return pos == std::string::npos ? -1 : static_cast<long>(pos);
    }

    long skipSpaceForward(long pos) const
    {
        while (pos < _length && isSpace(at(pos)))
            ++pos;
        return pos;
    }

    long skipSpaceBackward(long pos) const
    {
        while (pos >= 0 && isSpace(at(pos)))
            --pos;
        return pos;
    }

    // From an closing bracket at pos, back to its opening partner (or -1).
    long matchBackward(long pos, char open, char close) const
    {
        int depth = 0;
        for (; pos >= 0; --pos)
        {
            if (at(pos) == close)
                ++depth;
            else if (at(pos) == open && --depth == 0)
                return pos;
        }
        return -1;
    }

    std::string range(long first, long last) const
    {
        if (first < 0)
            first = 0;
        if (last >= _length)
            last = _length - 1;
        if (first > last)
            return std::string();
        return _text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
    }

private:
    const std::string& _text;
    long _length;
};

} // namespace

Symbol::Symbol() : Symbol(std::string(), nullptr) {}

Symbol::Symbol(const std::string& name, NameSpace* pNameSpace)
    : _id(nextSymbolId++), _name(name), _pNameSpace(pNameSpace), _access(ACCESS_PUBLIC), _line(-1)
{
    if (_pNameSpace)
        _pNameSpace->addSymbol(this);
}

Symbol::~Symbol()
{
    if (_pNameSpace)
        _pNameSpace->removeSymbol(this);
}

void Symbol::addDocumentation(const std::string& text)
{
    if (!_documentation.empty())
        _documentation += '\n';
    _documentation += text;
}

std::string Symbol::fullName() const
{
    std::string result;
    if (_pNameSpace)
    {
        result = _pNameSpace->fullName();
        if (!result.empty())
            result += "::";
    }
    result += _name;
    return result;
}

std::string Symbol::nameFromDeclaration(const std::string& decl)
{
    KIVO_ASSERT(!decl.empty());

    // The call operator's name ends its declaration; "operator ()" further
    // in belongs to a type, as in decltype(&F::operator ()).
    static const std::string CALL_OPERATOR = "operator ()";
    if (decl.size() >= CALL_OPERATOR.size() &&
        decl.compare(decl.size() - CALL_OPERATOR.size(), CALL_OPERATOR.size(), CALL_OPERATOR) == 0)
        return CALL_OPERATOR;
    if (decl.find("operator[]") != std::string::npos)
        return "operator []";

    const DeclText text(decl);
    const long length = text.length();

    // A function pointer: the name follows the '*' inside the first
    // parentheses. Parentheses inside template arguments, as in
    // std::function<void(int)>, belong to a type and are passed over.
    long pos = text.findOutsideTemplateArguments('(');
    if (pos >= 0 && pos < length - 1)
    {
        long p = text.skipSpaceForward(pos + 1);
        if (text.at(p) == '*')
        {
            p = text.skipSpaceForward(p + 1);
            long last = p;
            while (last < length && !isSpace(text.at(last)) && text.at(last) != ')')
                ++last;
            return text.range(p, last - 1);
        }
    }
    if (pos < 0 || text.at(pos - 1) == '(')
        pos = length;
    --pos;

    // Skip a template header, so that defaults of template parameters stay out.
    long start = 0;
    if (decl.compare(0, 8, "template") == 0)
    {
        start = text.skipSpaceForward(8);
        if (text.at(start) == '<')
        {
            int depth = 0;
            for (; start < length; ++start)
            {
                if (text.at(start) == '<')
                    ++depth;
                else if (text.at(start) == '>' && --depth == 0)
                    break;
            }
            ++start;
        }
    }

    // A default value: the name ends before the '=', unless the '=' is part
    // of an operator (==) or of template arguments such as a<b=c>.
    long eq = text.find('=', start);
    if (eq >= 0)
    {
        long gt = text.find('>', eq);
        long lt = text.find('<', eq);
        if ((gt < 0 || gt > pos || (lt >= 0 && lt < gt)) && eq < pos && eq > 0 && text.at(eq + 1) != '=')
            pos = eq - 1;
    }

    // Array declarators.
    pos = text.skipSpaceBackward(pos);
    while (pos >= 0 && text.at(pos) == ']')
    {
        pos = text.matchBackward(pos, '[', ']');
        pos = text.skipSpaceBackward(pos - 1);
    }

    // Template arguments after the name (a specialisation), but not "->" or ">>".
    // A '>' without its '<' is an operator's ("operator >").
    if (pos > 1 && text.at(pos) == '>' && text.at(pos - 1) != '-' && text.at(pos - 1) != '>')
    {
        const long open = text.matchBackward(pos, '<', '>');
        if (open >= 0)
            pos = text.skipSpaceBackward(open - 1);
    }

    const long end = pos;

    long op = text.find("operator ");
    if (op < 0 || (!isSpace(text.at(op - 1)) && text.at(op - 1) != ':'))
    {
        while (pos >= 0 && !isIdentifierChar(text.at(pos)))
            --pos;
        pos = text.skipSpaceBackward(pos);
        while (pos > 0 && isIdentifierChar(text.at(pos - 1)))
            --pos;
        if (text.at(pos - 1) == '~')
            --pos;
    }
    else
    {
        pos = op;
    }

    // Keep qualified names such as Foo::bar and A::B::f whole.
    while (pos > 2 && text.at(pos - 1) == ':')
    {
        pos -= 3;
        while (pos > 0 && isIdentifierChar(text.at(pos - 1)))
            --pos;
    }

    return text.range(pos, end);
}

bool Symbol::containsWord(const std::string& text, const std::string& word)
{
    std::string::size_type pos = text.find(word + ' ');
    if (pos == std::string::npos)
        return false;
    return pos == 0 || text[pos - 1] == ' ';
}

bool Symbol::isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace CppParser
} // namespace Kivo
