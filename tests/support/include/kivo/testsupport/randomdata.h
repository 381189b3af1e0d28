#ifndef KIVO_TESTSUPPORT_RANDOMDATA_H
#define KIVO_TESTSUPPORT_RANDOMDATA_H

#include <cstddef>
#include <random>
#include <string>

namespace Kivo
{
namespace Test
{

// Bytes of every value, the same for the same length and seed, for tests
// that compare the results of two implementations on arbitrary data.
inline std::string randomBytes(std::size_t length, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string data(length, '\0');
    for (char& c : data)
        c = static_cast<char>(gen() & 0xFF);
    return data;
}

} // namespace Test
} // namespace Kivo

#endif
