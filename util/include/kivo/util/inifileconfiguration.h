#ifndef KIVO_UTIL_INIFILECONFIGURATION_H
#define KIVO_UTIL_INIFILECONFIGURATION_H

#include "kivo/util/abstractconfiguration.h"

#include <istream>
#include <map>

namespace Kivo
{
namespace Util
{

// A configuration read from an INI file: "[section]" lines and "key=value"
// lines, the entries answering to "section.key"; ";" starts a comment line.
// Keys are matched without regard to case; an entry keeps the spelling it
// was created with. Values set later live in memory only.
class IniFileConfiguration : public AbstractConfiguration
{
public:
    IniFileConfiguration();
    explicit IniFileConfiguration(std::istream& istr);
    // Throws OpenFileException when the file cannot be opened.
    explicit IniFileConfiguration(const std::string& path);

    // Replaces every entry with those read from the stream or file.
    void load(std::istream& istr);
    void load(const std::string& path);

protected:
    ~IniFileConfiguration() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    void removeRaw(const std::string& key) override;

private:
    struct ICompare
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using IStringMap = std::map<std::string, std::string, ICompare>;

    void parseLine(std::istream& istr);

    IStringMap _map;
    std::string _sectionKey;
};

} // namespace Util
} // namespace Kivo

#endif
