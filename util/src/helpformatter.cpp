/*
 * Prints the help text of a command: a usage line, a header, the options with their descriptions,
 * and a footer. The text goes through formatText, which collects characters into a word and hands
 * it to clearWord, where the decision to wrap is made. Both track the output column in pos, so
 * whatever writes to the stream between them must keep pos in step. calcIndent measures the option
 * names and formatOption writes them, and the two must agree on the layout.
 */
#include "kivo/util/helpformatter.h"

#include "kivo/bugcheck.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace Util
{

namespace
{

const int TAB_WIDTH = 4;

// A count of zero or less writes nothing.
void writeBlanks(std::ostream& ostr, int count)
{
    for (int i = 0; i < count; ++i)
        ostr << ' ';
}

// Ends the line and moves to the indent of the next one.
void startLine(std::ostream& ostr, int& pos, int indent)
{
    ostr << '\n';
    writeBlanks(ostr, indent);
    pos = indent;
}

// The text an option's argument adds to its name: "value", "[value]" after
// a short name; "=value", "[=value]" after a full name.
std::string argumentText(const Option& option, bool afterFullName)
{
    if (!option.takesArgument())
        return std::string();
    std::string text = (afterFullName ? "=" : "") + option.argumentName();
    return option.argumentRequired() ? text : "[" + text + "]";
}

} // namespace

HelpFormatter::HelpFormatter(const OptionSet& options) : _options(options), _width(78), _unixStyle(false)
{
    // Computed in the body because calcIndent reads _options and _unixStyle, which must be set by
    // then.
    _indent = calcIndent();
}

void HelpFormatter::setWidth(int width)
{
    KIVO_ASSERT(width > 0);
    _width = width;
}

void HelpFormatter::setIndent(int indent)
{
    // Tested against the current width, so an indent of 80 needs setWidth(100) first. Staying
    // below the width leaves at least one column for text.
    KIVO_ASSERT(indent >= 0 && indent < _width);
    _indent = indent;
}

void HelpFormatter::setAutoIndent()
{
    _indent = calcIndent();
}

void HelpFormatter::format(std::ostream& ostr) const
{
    ostr << "usage: " << _command;
    if (!_usage.empty())
    {
        ostr << ' ';
        // The column counts from the command, not from "usage: ".
        const int column = int(_command.length()) + 1;
        formatText(ostr, _usage, column, column);
    }
    ostr << '\n';
    if (!_header.empty())
    {
        formatText(ostr, _header, 0);
        ostr << "\n\n";
    }
    formatOptions(ostr);
    if (!_footer.empty())
    {
        ostr << '\n';
        formatText(ostr, _footer, 0);
        ostr << '\n';
    }
}

int HelpFormatter::calcIndent() const
{
    int indent = 0;
    for (const Option& option : _options)
    {
        int n = 0;
        if (_unixStyle && !option.shortName().empty())
        {
            // In Unix style, "-fpath, --file=path" counts 6 + 2 + 11 = 19 columns, and the two
            // blanks of the gap make 21. Any change here needs the same change in formatOption.
            n += int(std::strlen(shortPrefix()) + option.shortName().length() +
                     argumentText(option, false).length());
            if (!option.fullName().empty())
                n += 2;
        }
        if (!option.fullName().empty())
            n += int(std::strlen(longPrefix()) + option.fullName().length() +
                     argumentText(option, true).length());
        indent = std::max(indent, n + 2);
    }
    return indent;
}

void HelpFormatter::formatOptions(std::ostream& ostr) const
{
    const int optWidth = calcIndent();
    for (const Option& option : _options)
    {
        formatOption(ostr, option, optWidth);
        // The names column is wider than the indent, so the description starts on a line of its
        // own. Otherwise it follows the names at column optWidth, and its further lines begin at
        // _indent.
        if (_indent < optWidth)
        {
            ostr << '\n';
            writeBlanks(ostr, _indent);
            formatText(ostr, option.description(), _indent, _indent);
        }
        else
        {
            formatText(ostr, option.description(), _indent, optWidth);
        }
        ostr << '\n';
    }
}

void HelpFormatter::formatOption(std::ostream& ostr, const Option& option, int width) const
{
    std::string names;
    if (_unixStyle && !option.shortName().empty())
    {
        names += shortPrefix() + option.shortName() + argumentText(option, false);
        if (!option.fullName().empty())
            names += ", ";
    }
    if (!option.fullName().empty())
        names += longPrefix() + option.fullName() + argumentText(option, true);
    ostr << names;
    writeBlanks(ostr, width - int(names.length()));
}

void HelpFormatter::formatText(std::ostream& ostr, const std::string& text, int indent, int firstColumn) const
{
    // The room on a line after the indent. With width 78 and indent 21 it is 57, so a word of 130
    // characters is written in pieces of 57, 57 and 16.
    const int maxWordLength = _width - indent;
    int pos = firstColumn;
    std::string word;
    for (char c : text)
    {
        switch (c)
        {
        case '\n':
            clearWord(ostr, pos, word, indent);
            startLine(ostr, pos, indent);
            break;
        case '\t':
        case ' ':
            clearWord(ostr, pos, word, indent);
            // A blank that would pass the right edge is dropped. For a tab this is the first
            // blank: from column 5 one is written here and two more below, up to column 8.
            if (pos < _width)
            {
                ostr << ' ';
                ++pos;
            }
            // A tab goes on to the next tab stop.
            while (c == '\t' && pos < _width && pos % TAB_WIDTH != 0)
            {
                ostr << ' ';
                ++pos;
            }
            break;
        default:
            // A word longer than a line is cut into pieces of a line each.
            if (int(word.length()) >= maxWordLength)
                clearWord(ostr, pos, word, indent);
            word += c;
            break;
        }
    }
    clearWord(ostr, pos, word, indent);
}

void HelpFormatter::formatText(std::ostream& ostr, const std::string& text, int indent) const
{
    formatText(ostr, text, indent, indent);
}

void HelpFormatter::clearWord(std::ostream& ostr, int& pos, std::string& word, int indent) const
{
    // A word may end exactly at the width: at column 70 with width 78, 8 characters stay on the
    // line and 9 move to the next.
    if (pos + int(word.length()) > _width)
        startLine(ostr, pos, indent);
    ostr << word;
    pos += int(word.length());
    word.clear();
}

const char* HelpFormatter::shortPrefix() const
{
    // calcIndent and formatOption ask for this prefix in Unix style only; the other style lists
    // full names alone.
    return _unixStyle ? "-" : "/";
}

const char* HelpFormatter::longPrefix() const
{
    return _unixStyle ? "--" : "/";
}

} // namespace Util
} // namespace Kivo
