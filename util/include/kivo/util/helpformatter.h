#ifndef KIVO_UTIL_HELPFORMATTER_H
#define KIVO_UTIL_HELPFORMATTER_H

#include "kivo/util/optionset.h"

#include <ostream>
#include <string>

namespace Kivo
{
namespace Util
{

// Writes a program's help text: a usage line, an optional header, one entry
// per option with its names and argument and its description aligned in a
// column, and an optional footer, word-wrapped at the line width.
//   HelpFormatter help(options());
//   help.setCommand(programName());
//   help.setUsage("OPTIONS");
//   help.format(std::cout);
class HelpFormatter
{
public:
    // The options must outlive the formatter. Width 78, Windows style, the
    // description column right after the widest names.
    explicit HelpFormatter(const OptionSet& options);

    HelpFormatter(const HelpFormatter&) = delete;
    HelpFormatter& operator=(const HelpFormatter&) = delete;

    void setCommand(const std::string& command) { _command = command; }
    void setUsage(const std::string& usage) { _usage = usage; }
    void setHeader(const std::string& header) { _header = header; }
    void setFooter(const std::string& footer) { _footer = footer; }
    void setWidth(int width);
    // The column where descriptions start; below the names column it puts
    // each description on a line of its own.
    void setIndent(int indent);
    // Recomputes the indent from the options; needed after setUnixStyle.
    void setAutoIndent();
    // Unix style shows "-s" and "--name"; Windows style shows "/name" only.
    void setUnixStyle(bool flag) { _unixStyle = flag; }

    void format(std::ostream& ostr) const;

private:
    // Width of the widest names column plus a gap of two blanks.
    int calcIndent() const;
    void formatOptions(std::ostream& ostr) const;
    void formatOption(std::ostream& ostr, const Option& option, int width) const;
    void formatText(std::ostream& ostr, const std::string& text, int indent, int firstColumn) const;
    void formatText(std::ostream& ostr, const std::string& text, int indent) const;
    void clearWord(std::ostream& ostr, int& pos, std::string& word, int indent) const;
    const char* shortPrefix() const;
    const char* longPrefix() const;

    const OptionSet& _options;
    int _width;
    int _indent;
    std::string _command;
    std::string _usage;
    std::string _header;
    std::string _footer;
    bool _unixStyle;
};

} // namespace Util
} // namespace Kivo

#endif
