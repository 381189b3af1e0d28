#ifndef KIVO_UTIL_TESTS_REGISTRYROOT_H
#define KIVO_UTIL_TESTS_REGISTRYROOT_H

#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/registrystore_posix.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Points the registry at a fresh directory for the length of a test and back
// at the previous one afterwards.
class RegistryRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _previous = Kivo::Util::RegistryStore::getRootDirectory();
        Kivo::Util::RegistryStore::setRootDirectory(_dir.path() + "/registry");
    }
    void TearDown() override { Kivo::Util::RegistryStore::setRootDirectory(_previous); }

    std::string root() const { return _dir.path() + "/registry"; }

    Kivo::Test::TemporaryDirectory _dir;
    std::string _previous;
};

// The message of the exception of type E that the action throws, or a text
// that says what happened instead.
template <class E> std::string failure(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const E& exc)
    {
        return exc.message();
    }
    catch (const Kivo::Exception& exc)
    {
        return "wrong exception: " + exc.displayText();
    }
    return "no exception";
}

#endif
