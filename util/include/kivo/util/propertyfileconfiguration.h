#ifndef KIVO_UTIL_PROPERTYFILECONFIGURATION_H
#define KIVO_UTIL_PROPERTYFILECONFIGURATION_H

#include "kivo/util/mapconfiguration.h"

#include <istream>
#include <ostream>

namespace Kivo
{
namespace Util
{

// A map configuration read from and written to a property file: lines of
// "key = value" or "key: value"; "#" or "!" starts a comment line; in a
// value a backslash escapes the next character (\t, \n, \r, \f as usual)
// and a backslash at the end of a line continues the value on the next
// line. Key and value are trimmed. Files are UTF-8 text.
class PropertyFileConfiguration : public MapConfiguration
{
public:
    PropertyFileConfiguration();
    explicit PropertyFileConfiguration(std::istream& istr);
    // Throws OpenFileException when the file cannot be opened.
    explicit PropertyFileConfiguration(const std::string& path);

    // Replaces every entry with those read from the stream or file.
    void load(std::istream& istr);
    void load(const std::string& path);

    // Writes "key: value" lines in key order, each ended by "\n"; in a file
    // each line ends with CR LF. Backslashes, line ends and NUL characters
    // in values are escaped so that load reads the value back unchanged.
    void save(std::ostream& ostr) const;
    void save(const std::string& path) const;

protected:
    ~PropertyFileConfiguration() override;

private:
    void parseEntry(std::istream& istr);
    static int readValueChar(std::istream& istr);
};

} // namespace Util
} // namespace Kivo

#endif
