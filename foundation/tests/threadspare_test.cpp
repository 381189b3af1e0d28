/*
 * Checks the per-thread spare inside short-lived threads, so each test begins with no spare and
 * sees it destroyed when the thread ends. The first test shows which calls create one and that a
 * nested thread gets another. The second records, through a thread-local destructor, what is found
 * once the spare is gone.
 */
#include "kivo/threadspare.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

struct SpareRoom
{
    std::vector<std::string> strings;
};

using Spare = Kivo::ThreadSpare<SpareRoom>;

// What a thread-local object made before the thread's spare, and so
// destroyed after it (as a static object destroyed at exit would be), found.
Spare* pSeenLate = reinterpret_cast<Spare*>(1);

struct LateUser
{
    ~LateUser() { pSeenLate = Spare::of(true); }
};

} // namespace

TEST(ThreadSpare, OnlyAnObjectBeingMadeMakesItAndEachThreadHasItsOwn)
{
    std::thread(
        []
        {
            EXPECT_EQ(nullptr, Spare::of(false)) << "an object being destroyed makes no spare";
            Spare* pSpare = Spare::of(true);
            ASSERT_NE(nullptr, pSpare);
            EXPECT_EQ(pSpare, Spare::of(false));
            EXPECT_FALSE(pSpare->held);
            pSpare->parts.strings.assign(3, "kept");
            pSpare->held = true;

            Spare* pOthers = nullptr;
            std::thread([&pOthers] { pOthers = Spare::of(true); }).join();
            EXPECT_NE(pSpare, pOthers);
            EXPECT_EQ(3u, Spare::of(false)->parts.strings.size()) << "another thread's spare is its own";
        })
        .join();
}

TEST(ThreadSpare, AnObjectDestroyedAfterTheSpareFindsNone)
{
    std::thread(
        []
        {
            // Thread-locals are destroyed in reverse order of construction, so user must come
            // before the first of(true) for its destructor to run last.
            thread_local LateUser user;
            (void)user;
            Spare::of(true)->parts.strings.assign(2, "x");
        })
        .join();
    EXPECT_EQ(nullptr, pSeenLate);
}
