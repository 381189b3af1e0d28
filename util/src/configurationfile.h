#ifndef KIVO_UTIL_CONFIGURATIONFILE_H
#define KIVO_UTIL_CONFIGURATIONFILE_H

#include "kivo/exception.h"
#include "kivo/filestream.h"

#include <string>

namespace Kivo
{
namespace Util
{

// The file streams report why a file cannot be opened with exceptions of
// their own (not found, access denied, ...); configuration files report
// every such failure as one exception naming the path.

inline void openConfigurationFile(FileInputStream& istr, const std::string& path)
{
    try
    {
        istr.open(path, std::ios::in);
    }
    catch (const FileException&)
    {
        throw OpenFileException(path);
    }
    if (!istr.good())
        throw OpenFileException(path);
}

inline void createConfigurationFile(FileOutputStream& ostr, const std::string& path)
{
    try
    {
        ostr.open(path, std::ios::out | std::ios::trunc);
    }
    catch (const FileException&)
    {
        throw CreateFileException(path);
    }
    if (!ostr.good())
        throw CreateFileException(path);
}

} // namespace Util
} // namespace Kivo

#endif
