#ifndef KIVO_CPPPARSER_IDTABLE_H
#define KIVO_CPPPARSER_IDTABLE_H

#include <map>
#include <string>

namespace Kivo
{
namespace CppParser
{

// Maps each of the texts to its position in the list, counting from 1.
inline std::map<std::string, int> makeIdTable(const char* const* texts, int count)
{
    std::map<std::string, int> ids;
    for (int i = 0; i < count; ++i)
        ids[texts[i]] = i + 1;
    return ids;
}

} // namespace CppParser
} // namespace Kivo

#endif
