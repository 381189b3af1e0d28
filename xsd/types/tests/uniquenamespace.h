#ifndef KIVO_XSD_TYPES_TESTS_UNIQUENAMESPACE_H
#define KIVO_XSD_TYPES_TESTS_UNIQUENAMESPACE_H

#include <string>

namespace Kivo {
namespace Test {

// The registry and the namespace table live for the whole process, so every
// test works in namespaces of its own.
inline std::string uniqueNamespace()
{
    static int counter = 0;
    return "urn:kivo:test:" + std::to_string(++counter);
}

} // namespace Test
} // namespace Kivo

#endif
