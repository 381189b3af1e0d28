#ifndef KIVO_UTIL_TESTS_REGISTRYROOT_H
#define KIVO_UTIL_TESTS_REGISTRYROOT_H

#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/registrystore_posix.h"

#include <gtest/gtest.h>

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

#endif
