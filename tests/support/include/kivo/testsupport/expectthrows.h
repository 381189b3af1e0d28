#ifndef KIVO_TESTSUPPORT_EXPECTTHROWS_H
#define KIVO_TESTSUPPORT_EXPECTTHROWS_H

#include <gtest/gtest.h>

#include <string>

namespace Kivo
{
namespace Test
{

// Runs f and expects it to throw E (or a subclass) with the given message
// and code.
template <class E, class F> void expectThrows(F f, const std::string& message, int code = 0)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const E& exc)
    {
        EXPECT_EQ(message, exc.message());
        EXPECT_EQ(code, exc.code());
    }
}

} // namespace Test
} // namespace Kivo

#endif
