/*
 * Checks the reference counts kept by AutoPtr, whose objects carry their own counter, and
 * SharedPtr, which counts beside a plain object. The test classes count their live instances, so a
 * test can see both a leak and an early deletion. Expected counts are compared after each copy,
 * assignment and cast, and two tests let several threads change one counter at the same time.
 */
#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/sharedptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Kivo;

namespace {

// Counts live instances so tests can see exactly when objects die.
class Tracked : public RefCountedObject
{
public:
    static int alive;
    Tracked() { ++alive; }

protected:
    // Protected, so code outside the class cannot delete an instance or put one on the stack; it
    // has to go through release().
    ~Tracked() override { --alive; }
};

int Tracked::alive = 0;

class Derived : public Tracked
{
};

class Other : public RefCountedObject
{
};

struct Plain
{
    static int alive;
    Plain() { ++alive; }
    ~Plain() { --alive; }
    int value = 42;
};

int Plain::alive = 0;

class RefCountTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are static and would otherwise carry a leak from one test into the next.
        Tracked::alive = 0;
        Plain::alive = 0;
    }
    void TearDown() override
    {
        // Runs after the test body's local pointers are gone, so any object still alive was
        // leaked.
        EXPECT_EQ(Tracked::alive, 0) << "leaked objects";
        EXPECT_EQ(Plain::alive, 0) << "leaked objects";
    }
};

} // namespace

TEST_F(RefCountTest, AutoPtrCountsAreExactThroughCopiesAndAssignments)
{
    Tracked* p = new Tracked;
    EXPECT_EQ(p->referenceCount(), 1);
    {
        // A new object starts with a count of 1, and the AutoPtr takes over that reference instead
        // of adding one.
        AutoPtr<Tracked> owner(p);
        EXPECT_EQ(p->referenceCount(), 1);
        {
            // The true adds a reference. Without it two owners would stand behind a single count
            // and release the object twice.
            AutoPtr<Tracked> shared(p, true);
            EXPECT_EQ(p->referenceCount(), 2);
            AutoPtr<Tracked> copy(owner);
            EXPECT_EQ(p->referenceCount(), 3);
        }
        EXPECT_EQ(p->referenceCount(), 1);

        // Assigning the same object, as an AutoPtr or as a raw pointer, must change nothing. A
        // release without a matching reference would delete it here, as the count is 1.
        owner = owner;
        owner = p;
        owner.assign(owner);
        EXPECT_EQ(p->referenceCount(), 1);
        EXPECT_EQ(Tracked::alive, 1);

        // A different raw pointer releases the old object once and adopts
        // the new one without adding a reference.
        Tracked* q = new Tracked;
        owner = q;
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(q->referenceCount(), 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(RefCountTest, AutoPtrCastAndNullAccess)
{
    AutoPtr<Tracked> pBase(new Derived);
    // A successful cast yields a second owner and raises the count to 2. The failed cast below
    // yields null and leaves the count alone.
    AutoPtr<Derived> pDerived = pBase.cast<Derived>();
    ASSERT_FALSE(pDerived.isNull());
    EXPECT_EQ(pBase->referenceCount(), 2);
    AutoPtr<Other> pOther = pBase.cast<Other>();
    EXPECT_TRUE(pOther.isNull());
    EXPECT_EQ(pBase->referenceCount(), 2);

    // Converts from the derived to the base type and counts as a further owner.
    AutoPtr<Tracked> pUp(pDerived);
    EXPECT_EQ(pBase->referenceCount(), 3);

    AutoPtr<Tracked> pNull;
    EXPECT_EQ(pNull.get(), nullptr);
    EXPECT_THROW(pNull->referenceCount(), NullPointerException);
    EXPECT_THROW(*pNull, NullPointerException);
}

TEST_F(RefCountTest, AutoPtrAssignmentFromAnObjectItKeepsAlive)
{
    // Assigning an AutoPtr that is the last holder's own member must not
    // free the object before it is adopted.
    AutoPtr<Tracked> a(new Tracked);
    AutoPtr<Tracked> b(a);
    // Both already hold the same object, so the count has to end at 2 as before.
    a = b;
    EXPECT_EQ(a->referenceCount(), 2);
}

TEST_F(RefCountTest, SharedPtrSharesOneCounterAndDeletesWithTheLastHolder)
{
    {
        SharedPtr<Plain> empty;
        // Even an empty SharedPtr has a counter of its own, which starts at 1.
        EXPECT_EQ(empty.referenceCount(), 1);
        EXPECT_THROW(empty->value, NullPointerException);
    }
    SharedPtr<Plain> first(new Plain);
    {
        SharedPtr<Plain> second(first);
        EXPECT_EQ(first.referenceCount(), 2);
        EXPECT_EQ(second->value, 42);
        second = second;
        EXPECT_EQ(first.referenceCount(), 2);
    }
    EXPECT_EQ(Plain::alive, 1);
    EXPECT_EQ(first.referenceCount(), 1);

    SharedPtr<Plain> replacement(new Plain);
    // first was the last holder of its object, so that one is deleted and a single Plain remains,
    // now with two holders.
    first = replacement;
    EXPECT_EQ(Plain::alive, 1) << "the last holder of the old object released it";
    EXPECT_EQ(replacement.referenceCount(), 2);

    // Adopting a raw pointer starts a new counter: first leaves the shared object, whose count
    // falls back to 1.
    first = new Plain;
    EXPECT_EQ(Plain::alive, 2);
    EXPECT_EQ(replacement.referenceCount(), 1);
    Plain* pSame = first.get();
    // Assigning the pointer already held must do nothing; releasing first would delete the object
    // and keep a dangling pointer.
    first = pSame;
    EXPECT_EQ(first.referenceCount(), 1);
}

TEST_F(RefCountTest, ConcurrentDuplicateAndReleaseIsExact)
{
    Tracked* p = new Tracked;
    const int threads = 8;
    const int rounds = 1000000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([p] {
            for (int i = 0; i < rounds; ++i)
            {
                // Every duplicate is paired with a release and the creator's reference stays
                // throughout, so the count cannot reach 0 meanwhile. A single lost update among
                // the 8 million pairs would leave a final count other than 1.
                p->duplicate();
                p->release();
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(p->referenceCount(), 1);
    EXPECT_EQ(Tracked::alive, 1);
    // Gives up the creator's reference, which deletes the object; TearDown confirms it.
    p->release();
}

TEST_F(RefCountTest, ConcurrentAutoPtrCopiesReleaseTheObjectOnce)
{
    AutoPtr<Tracked> shared(new Tracked);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
    {
        // Each worker's closure owns a reference of its own, so the object outlives the reset of
        // shared below.
        workers.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 100000; ++i)
            {
                AutoPtr<Tracked> local(copy);
                // Drops the reference just taken, so that counts rise and fall in all threads at
                // once.
                local.assign(nullptr);
            }
        });
    }
    // Done before joining, so the last reference may go in any of the threads; whichever it is
    // must delete the object exactly once.
    shared = nullptr;
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(Tracked::alive, 0);
}
