#ifndef KIVO_DROVIK_TESTS_THROWNMESSAGE_H
#define KIVO_DROVIK_TESTS_THROWNMESSAGE_H

#include <gtest/gtest.h>

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace Test
{

// Runs fn and returns the message of the E it throws. A test fails when fn
// throws nothing; an exception of another class leaves the test as an error.
template <class E, class F> std::string thrownMessage(F&& fn)
{
    try
    {
        fn();
    }
    catch (const E& exc)
    {
        return exc.message();
    }
    ADD_FAILURE() << "no exception was thrown";
    return "<no exception>";
}

} // namespace Test
} // namespace Drovik
} // namespace Kivo

#endif
