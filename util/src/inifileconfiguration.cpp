/*
 * Loads settings from INI text into a map in memory, under keys that join section and name, such
 * as "server.port". Loading clears the map and the current section, skips a byte-order mark and
 * then calls parseLine until the stream ends. A section line changes _sectionKey, which parseLine
 * puts before the names that follow. Lookups, listings and removals work on the map and ignore
 * case; changes are not written back to a file.
 */
#include "kivo/util/inifileconfiguration.h"

#include "configurationfile.h"
#include "keytree.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Util
{

namespace
{

const int END_OF_FILE = std::char_traits<char>::eof();

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    // The size test keeps a text shorter than the prefix from matching. Case is ignored here
    // because the map's order ignores it too, as KeyTree requires.
    return text.size() >= prefix.size() && icompare(text, prefix.size(), prefix) == 0;
}

// Reads from ch up to EOF or one of the terminators, consuming the
// terminator; returns the terminator (or EOF).
int collect(std::istream& istr, int ch, const char* terminators, std::string& text)
{
    while (ch != END_OF_FILE)
    {
        for (const char* t = terminators; *t; ++t)
        {
            if (ch == *t)
                return ch;
        }
        text += static_cast<char>(ch);
        ch = istr.get();
    }
    return ch;
}

} // namespace

bool IniFileConfiguration::ICompare::operator()(const std::string& a, const std::string& b) const
{
    // Keys that differ only in case are equivalent, so "Server.Port" and "server.port" share one
    // entry and the later value replaces the earlier.
    return icompare(a, b) < 0;
}

IniFileConfiguration::IniFileConfiguration() = default;

IniFileConfiguration::IniFileConfiguration(std::istream& istr)
{
    load(istr);
}

namespace
{

// The UTF-8 byte-order mark that editors write at the start of a file is
// no part of its first line, which would otherwise lose its section. Only
// the whole mark is taken; other bytes are put back as read.
void skipByteOrderMark(std::istream& istr)
{
    static const unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
    std::string read;
    for (unsigned char byte : BYTE_ORDER_MARK)
    {
        // peek leaves a byte that does not match in the stream, so only matched bytes may have to
        // be put back.
        if (istr.peek() != byte)
            break;
        read += static_cast<char>(istr.get());
    }
    if (read.size() == sizeof(BYTE_ORDER_MARK))
        return;
    for (auto it = read.rbegin(); it != read.rend(); ++it)
        istr.putback(*it);
}

} // namespace

IniFileConfiguration::IniFileConfiguration(const std::string& path)
{
    load(path);
}

IniFileConfiguration::~IniFileConfiguration() = default;

void IniFileConfiguration::load(std::istream& istr)
{
    _map.clear();
    // Names before the first section line must not fall into the last section of an earlier load.
    _sectionKey.clear();
    skipByteOrderMark(istr);
    while (istr.good())
        parseLine(istr);
}

void IniFileConfiguration::load(const std::string& path)
{
    FileInputStream istr;
    // A failure to open throws before the stream overload clears the map, so the old settings
    // survive it.
    openConfigurationFile(istr, path);
    load(istr);
}

bool IniFileConfiguration::getRaw(const std::string& key, std::string& value) const
{
    IStringMap::const_iterator it = _map.find(key);
    if (it == _map.end())
        return false;
    value = it->second;
    return true;
}

void IniFileConfiguration::setRaw(const std::string& key, const std::string& value)
{
    _map[key] = value;
}

void IniFileConfiguration::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    KeyTree::listNames(_map, key, range, startsWithIgnoringCase);
}

void IniFileConfiguration::removeRaw(const std::string& key)
{
    KeyTree::eraseSubtree(_map, key, startsWithIgnoringCase);
}

void IniFileConfiguration::parseLine(std::istream& istr)
{
    int ch = istr.get();
    while (ch != END_OF_FILE && Ascii::isSpace(ch))
        ch = istr.get();
    if (ch == END_OF_FILE)
        return;
    if (ch == ';')
    {
        while (ch != END_OF_FILE && ch != '\n')
            ch = istr.get();
        return;
    }
    if (ch == '[')
    {
        std::string section;
        // Reading stops after "]", and whatever follows on that line is parsed as if it began a
        // new one. A newline also ends an unclosed section name.
        collect(istr, istr.get(), "]\n", section);
        _sectionKey = trim(section);
        return;
    }
    std::string key;
    std::string value;
    // Only the first "=" separates: "a = b=c" gives the name "a" and the value "b=c". A line
    // without "=" stores its text as a name with an empty value.
    if (collect(istr, ch, "=\n", key) == '=')
        collect(istr, istr.get(), "\n", value);
    const std::string name = trim(key);
    setRaw(_sectionKey.empty() ? name : _sectionKey + '.' + name, trim(value));
}

} // namespace Util
} // namespace Kivo
