/*
 * Checks qualified names and the manager that gives each namespace URI a number. Building a QName
 * registers its namespace, and the name then carries the number from which the URI can be looked
 * up again. The manager is one object for the whole process, so the tests take fresh namespaces
 * and compare numbers with each other instead of expecting fixed values.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/namespacemanager.h"
#include "kivo/xsd/types/qname.h"

#include "uniquenamespace.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Kivo::XSD::Types;

TEST(QName, EqualityNeedsNameAndNamespace)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    const std::string other = Kivo::Test::uniqueNamespace();
    QName a("item", ns);
    QName b("item", ns);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.getNamespaceId(), b.getNamespaceId());
    EXPECT_EQ(ns, NamespaceManager::instance().getNamespace(a.getNamespaceId()));
    EXPECT_TRUE(a != QName("other", ns));
    EXPECT_TRUE(a != QName("item", other));

    QName copy(a);
    // Assigning a name to itself must leave both its name and its namespace intact.
    copy = copy;
    EXPECT_EQ(a, copy);
    EXPECT_EQ("item", copy.name());
    EXPECT_EQ(ns, copy.getNamespace());
}

// A name built without arguments has no namespace at all, which is different from having an empty
// one.
TEST(QName, InvalidIsTheNameWithoutNamespace)
{
    EXPECT_EQ(QName::INVALID, QName());
    // The empty URI is a namespace like any other, so this is not INVALID.
    EXPECT_NE(QName::INVALID, QName("", ""));
}

TEST(NamespaceManager, NumbersNamespacesDenselyInOrderOfFirstUse)
{
    NamespaceManager& manager = NamespaceManager::instance();
    const std::string first = Kivo::Test::uniqueNamespace();
    const std::string second = Kivo::Test::uniqueNamespace();

    // get() never registers.
    EXPECT_EQ(manager.end(), manager.get(first));
    EXPECT_FALSE(manager.hasNamespace(first));

    NamespaceManager::Position a = manager.set(first);
    NamespaceManager::Position b = manager.set(second);
    // Holds as long as nothing else registers a namespace between the two set() calls, so this
    // test must not run beside others in the same process.
    EXPECT_EQ(a->second + 1, b->second);
    // Registering a known namespace again returns its existing position and uses up no number.
    EXPECT_EQ(a, manager.set(first));
    EXPECT_EQ(a, manager.get(first));
    EXPECT_TRUE(manager.hasNamespace(b->second));
    // Numbers are handed out without gaps and second was the latest, so the next one is still
    // free.
    EXPECT_FALSE(manager.hasNamespace(b->second + 1));
    EXPECT_EQ(b->second, manager.getId(second));
    EXPECT_EQ(first, manager.getNamespace(a->second));
}

TEST(NamespaceManager, UnknownNamespaceOrIdIsAnAssertion)
{
    NamespaceManager& manager = NamespaceManager::instance();
    const std::string unknown = Kivo::Test::uniqueNamespace();
    EXPECT_THROW(manager.getId(unknown), Kivo::AssertionViolationException);
    // Numbers grow one by one from use, so one this close to the 32-bit limit has not been handed
    // out.
    EXPECT_THROW(manager.getNamespace(0xFFFFFFF0u), Kivo::AssertionViolationException);
    // The failed getId() did not register the namespace as a side effect.
    EXPECT_FALSE(manager.hasNamespace(unknown));
}

TEST(NamespaceManager, ConcurrentRegistrationsGiveOneIdPerNamespace)
{
    const std::vector<std::string> namespaces = {Kivo::Test::uniqueNamespace(), Kivo::Test::uniqueNamespace(),
                                                 Kivo::Test::uniqueNamespace()};
    // Sized before the threads start, so the references they capture stay valid. Each thread
    // appends to its own vector and needs no lock; the namespace manager is the one thing they
    // share.
    std::vector<std::vector<unsigned>> ids(4);
    std::vector<std::thread> threads;
    for (auto& threadIds : ids)
    {
        threads.emplace_back([&namespaces, &threadIds] {
            // 50 rounds over 3 namespaces give 150 numbers per thread, with the threads racing to
            // register in the first round.
            for (int round = 0; round < 50; ++round)
                for (const std::string& ns : namespaces)
                    threadIds.push_back(QName("n", ns).getNamespaceId());
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Equal lists mean that the threads got the same number for the same namespace in every round.
    for (const auto& threadIds : ids)
        EXPECT_EQ(ids[0], threadIds);
    EXPECT_NE(ids[0][0], ids[0][1]);
    EXPECT_NE(ids[0][1], ids[0][2]);
}
