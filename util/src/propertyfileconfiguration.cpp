/*
 * Reads and writes a configuration as lines of key and value in a text file. Loading drops the
 * present entries and calls parseEntry until the stream is used up; each call takes one entry or
 * comment, and readValueChar resolves the backslash escapes of a value. Saving writes the matching
 * escapes, so that a line end inside a value does not break its line.
 */
#include "kivo/util/propertyfileconfiguration.h"

#include "configurationfile.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/lineendingconverter.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Util
{

namespace
{

// get() returns bytes as values from 0 upwards, so the negative codes cannot be mistaken for a
// character.
const int END_OF_FILE = std::char_traits<char>::eof();
// readValueChar's report that the line has ended.
const int END_OF_LINE = -2;
// readValueChar's report that an escaped line end continues the value.
const int CONTINUATION = -3;

bool isLineEnd(int ch)
{
    return ch == '\n' || ch == '\r';
}

std::string escapeValue(const std::string& value)
{
    std::string result;
    result.reserve(value.size());
    for (char c : value)
    {
        switch (c)
        {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        // A bare zero byte would end the line in readValueChar; behind a backslash, the default
        // case there returns it as part of the value.
        case '\0':
            result += '\\';
            result += c;
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

PropertyFileConfiguration::PropertyFileConfiguration() = default;

PropertyFileConfiguration::PropertyFileConfiguration(std::istream& istr)
{
    load(istr);
}

PropertyFileConfiguration::PropertyFileConfiguration(const std::string& path)
{
    load(path);
}

PropertyFileConfiguration::~PropertyFileConfiguration() = default;

void PropertyFileConfiguration::load(std::istream& istr)
{
    clear();
    // get() reports EOF also once the stream has failed, so a broken stream
    // ends the loop instead of repeating.
    while (istr.good())
        parseEntry(istr);
}

void PropertyFileConfiguration::load(const std::string& path)
{
    FileInputStream istr;
    openConfigurationFile(istr, path);
    load(istr);
}

void PropertyFileConfiguration::save(std::ostream& ostr) const
{
    for (const auto& entry : *this)
        ostr << entry.first << ": " << escapeValue(entry.second) << "\n";
}

void PropertyFileConfiguration::save(const std::string& path) const
{
    FileOutputStream ostr;
    createConfigurationFile(ostr, path);
    OutputLineEndingConverter lineEndingConverter(ostr, LineEnding::NEWLINE_CRLF);
    save(lineEndingConverter);
    // The converter writes into ostr, so it is flushed first; only then can the state of ostr tell
    // whether the output got through.
    lineEndingConverter.flush();
    ostr.flush();
    if (!ostr.good())
        throw WriteFileException(path);
}

void PropertyFileConfiguration::parseEntry(std::istream& istr)
{
    int ch = istr.get();
    // Skips blank lines, indentation and the "\n" left over when the previous line ended at the
    // "\r" of "\r\n".
    while (ch != END_OF_FILE && Ascii::isSpace(ch))
        ch = istr.get();
    if (ch == END_OF_FILE)
        return;
    if (ch == '#' || ch == '!')
    {
        while (ch != END_OF_FILE && !isLineEnd(ch))
            ch = istr.get();
        return;
    }
    std::string key;
    while (ch != END_OF_FILE && ch != '=' && ch != ':' && !isLineEnd(ch))
    {
        key += static_cast<char>(ch);
        ch = istr.get();
    }
    std::string value;
    // Only the first separator splits the line: "a=b=c" gives the key "a" and the value "b=c". A
    // line without one still becomes an entry, with an empty value.
    if (ch == '=' || ch == ':')
    {
        for (int vc = readValueChar(istr); vc != END_OF_FILE && vc != END_OF_LINE; vc = readValueChar(istr))
        {
            if (vc != CONTINUATION)
                value += static_cast<char>(vc);
        }
    }
    setRaw(trim(key), trim(value));
}

int PropertyFileConfiguration::readValueChar(std::istream& istr)
{
    int ch = istr.get();
    if (ch == END_OF_FILE || isLineEnd(ch) || ch == 0)
        return ch == END_OF_FILE ? END_OF_FILE : END_OF_LINE;
    if (ch != '\\')
        return ch;
    ch = istr.get();
    switch (ch)
    {
    case END_OF_FILE:
        return END_OF_FILE;
    case '\r':
        // An escaped "\r\n" is one line end. If the "\n" stayed in the stream, the next call would
        // take it for the end of the value.
        if (istr.peek() == '\n')
            istr.get();
        return CONTINUATION;
    case '\n':
        return CONTINUATION;
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    // Any other escaped character stands for itself, so a doubled backslash gives a single one.
    default:
        return ch;
    }
}

} // namespace Util
} // namespace Kivo
