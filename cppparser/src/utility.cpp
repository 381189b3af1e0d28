#include "kivo/cppparser/utility.h"

namespace Kivo
{
namespace CppParser
{

std::string Utility::replace(const std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return text;
    std::string result;
    std::string::size_type pos = 0;
    for (;;)
    {
        std::string::size_type found = text.find(what, pos);
        if (found == std::string::npos)
            break;
        result.append(text, pos, found - pos);
        result += with;
        pos = found + what.size();
    }
    result.append(text, pos, std::string::npos);
    return result;
}

} // namespace CppParser
} // namespace Kivo
