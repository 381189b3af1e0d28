/*
 * Tests a notification centre that keeps clones of the observers given to it and calls them in
 * order of registration. Most tests use an observer that logs its calls in a journal and counts
 * its living instances, which makes order, removal and ownership visible. Later tests use the
 * Observer template, which calls a member function for one class of notification, and finally post
 * from several threads while observers are added and removed.
 */
#include "kivo/notificationcenter.h"

#include "kivo/observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;

namespace {

// What the observers of one test did, in order.
struct Journal
{
    std::vector<std::string> entries;
    // Counts every living instance, a test's own variables and temporaries included, so a named
    // observer adds one to what the centre holds.
    int copies = 0; // observer copies alive
};

// An observer that writes its name into the journal when notified and runs
// an optional action; copies count as equal when they share name and
// journal.
class JournalObserver : public AbstractObserver
{
public:
    using Action = std::function<void(Notification*)>;

    JournalObserver(const std::string& name, Journal& journal, Action action = Action())
        : _name(name), _journal(journal), _action(action)
    {
        ++_journal.copies;
    }
    // Written out because a generated copy constructor would not raise the count that the
    // destructor lowers.
    JournalObserver(const JournalObserver& other)
        : AbstractObserver(other), _name(other._name), _journal(other._journal), _action(other._action)
    {
        ++_journal.copies;
    }
    ~JournalObserver() override { --_journal.copies; }

    void notify(Notification* pNf) override
    {
        // The name is logged before the action runs, so the entry stays when the action throws,
        // and it precedes whatever the action logs.
        _journal.entries.push_back(_name);
        if (_action)
            _action(pNf);
    }
    // The action is left out of the comparison, so a fresh temporary with the same name and
    // journal is enough to remove a registered observer.
    bool equals(const AbstractObserver& observer) const override
    {
        auto* pOther = dynamic_cast<const JournalObserver*>(&observer);
        return pOther && pOther->_name == _name && &pOther->_journal == &_journal;
    }
    bool accepts(Notification*) const override { return true; }
    AbstractObserver* clone() const override { return new JournalObserver(*this); }
    // Logging the call lets a test tell a removal, which disables the copy, from the centre's
    // destruction, which does not.
    void disable() override { _journal.entries.push_back("disable " + _name); }

private:
    std::string _name;
    Journal& _journal;
    Action _action;
};

// Sets the flag when its last reference goes, so the flag must outlive the notification.
class CountedNotification : public Notification
{
public:
    explicit CountedNotification(bool& deleted) : _deleted(deleted) {}
    ~CountedNotification() override { _deleted = true; }

private:
    bool& _deleted;
};

using Entries = std::vector<std::string>;

} // namespace

TEST(NotificationCenter, DeliversToEveryObserverInOrderOfRegistration)
{
    NotificationCenter center;
    Journal journal;
    EXPECT_FALSE(center.hasObservers());
    EXPECT_EQ(center.countObservers(), 0u);
    bool deleted = false;
    center.postNotification(new CountedNotification(deleted));
    EXPECT_TRUE(deleted) << "the post's reference was the last";

    center.addObserver(JournalObserver("A", journal));
    center.addObserver(JournalObserver("B", journal));
    center.addObserver(JournalObserver("C", journal));
    EXPECT_EQ(journal.copies, 3) << "the centre keeps copies of temporaries";
    EXPECT_TRUE(center.hasObservers());
    EXPECT_EQ(center.countObservers(), 3u);
    center.postNotification(new Notification);
    EXPECT_EQ(journal.entries, (Entries{"A", "B", "C"}));

    journal.entries.clear();
    center.removeObserver(JournalObserver("B", journal));
    center.addObserver(JournalObserver("B", journal));
    center.postNotification(new Notification);
    // Removal disabled the old copy of B, and registering it again put the new one at the end,
    // behind C.
    EXPECT_EQ(journal.entries, (Entries{"disable B", "A", "C", "B"}));
}

TEST(NotificationCenter, EachRegistrationCountsAndIsRemovedSeparately)
{
    NotificationCenter center;
    Journal journal;
    JournalObserver twice("T", journal);
    center.addObserver(twice);
    center.addObserver(twice);
    EXPECT_EQ(center.countObservers(), 2u);
    center.postNotification(new Notification);
    EXPECT_EQ(journal.entries, (Entries{"T", "T"}));

    journal.entries.clear();
    center.removeObserver(JournalObserver("unknown", journal));
    EXPECT_EQ(center.countObservers(), 2u) << "removing an unknown observer changes nothing";
    center.removeObserver(twice);
    center.postNotification(new Notification);
    center.removeObserver(twice);
    EXPECT_EQ(center.countObservers(), 0u);
    // The first removal disables one of the two copies, the post still reaches the other, and the
    // second removal disables that one.
    EXPECT_EQ(journal.entries, (Entries{"disable T", "T", "disable T"}));
    // The one left is the local observer "twice", which the centre never owned.
    EXPECT_EQ(journal.copies, 1) << "removed copies are deleted";
}

TEST(NotificationCenter, TheDestructorDeletesCopiesWithoutDisablingThem)
{
    Journal journal;
    {
        NotificationCenter center;
        center.addObserver(JournalObserver("A", journal));
    }
    EXPECT_EQ(journal.copies, 0);
    EXPECT_TRUE(journal.entries.empty());
}

TEST(NotificationCenter, ThePostHoldsOneReferenceDuringDelivery)
{
    NotificationCenter center;
    Journal journal;
    Notification::Ptr pNf = new Notification;
    int countSeen = 0;
    center.addObserver(
        JournalObserver("A", journal, [&](Notification* p) { countSeen = p->referenceCount(); }));
    center.postNotification(pNf);
    // One reference belongs to pNf and one to the post; the second is gone again once
    // postNotification() returns.
    EXPECT_EQ(countSeen, 2);
    EXPECT_EQ(pNf->referenceCount(), 1);
}

TEST(NotificationCenter, AThrowingObserverStopsThatPostOnly)
{
    NotificationCenter center;
    Journal journal;
    bool fail = true;
    center.addObserver(JournalObserver("A", journal));
    center.addObserver(JournalObserver("B", journal, [&](Notification*) {
        if (fail)
            throw std::runtime_error("observer failed");
    }));
    center.addObserver(JournalObserver("C", journal));
    EXPECT_THROW(center.postNotification(new Notification), std::runtime_error);
    // The exception passes through postNotification() to the caller, so C is not reached, yet all
    // three stay registered.
    EXPECT_EQ(journal.entries, (Entries{"A", "B"}));
    EXPECT_EQ(center.countObservers(), 3u);
    fail = false;
    journal.entries.clear();
    center.postNotification(new Notification);
    EXPECT_EQ(journal.entries, (Entries{"A", "B", "C"}));
}

TEST(NotificationCenter, ChangesMadeDuringAPostTakeEffectForLaterPosts)
{
    NotificationCenter center;
    Journal journal;
    // The post goes on with the observers it started with, so an observer may remove itself from
    // within its own callback. The temporary used for the removal is gone by the next statement,
    // which leaves two copies: the removed one and "adding".
    center.addObserver(JournalObserver("self-removing", journal, [&](Notification*) {
        center.removeObserver(JournalObserver("self-removing", journal));
        EXPECT_EQ(journal.copies, 2) << "the running post keeps the removed copy";
    }));
    center.addObserver(JournalObserver("adding", journal, [&](Notification*) {
        // After the self-removal only "adding" is registered, so the count is 1 and "added" joins.
        // In the second post the count is 2, so it is not added again.
        if (center.countObservers() == 1)
            center.addObserver(JournalObserver("added", journal));
    }));
    center.postNotification(new Notification);
    EXPECT_EQ(journal.copies, 2) << "the removed copy went with the post";
    // "added" is missing here although it was registered during this post; it gets its first
    // notification from the next one.
    EXPECT_EQ(journal.entries, (Entries{"self-removing", "disable self-removing", "adding"}));
    journal.entries.clear();
    center.postNotification(new Notification);
    EXPECT_EQ(journal.entries, (Entries{"adding", "added"}));
}

TEST(NotificationCenter, NullNotificationsAndNullCopiesAreRefused)
{
    struct NullCloning : JournalObserver
    {
        using JournalObserver::JournalObserver;
        // The centre must check what clone() returns, or a later post would call through a null
        // pointer.
        AbstractObserver* clone() const override { return nullptr; }
    };
    struct FailingClone : JournalObserver
    {
        using JournalObserver::JournalObserver;
        AbstractObserver* clone() const override { throw std::bad_alloc(); }
    };
    NotificationCenter center;
    Journal journal;
    center.addObserver(JournalObserver("A", journal));
    EXPECT_THROW(center.postNotification(nullptr), NullPointerException);
    EXPECT_THROW(center.addObserver(NullCloning("N", journal)), NullPointerException);
    EXPECT_THROW(center.addObserver(FailingClone("F", journal)), std::bad_alloc);
    // Neither failed registration left an entry behind, so the next post reaches A alone.
    EXPECT_EQ(center.countObservers(), 1u);
    center.postNotification(new Notification);
    center.removeObserver(JournalObserver("B", journal));
    EXPECT_EQ(journal.entries, (Entries{"A"}));
}

namespace {

class Ping : public Notification
{
};
// Derives from Ping so that a test can show that observers of Ping accept derived classes too;
// Pong is the unrelated class they must turn down.
class LoudPing : public Ping
{
};
class Pong : public Notification
{
};

class Receiver
{
public:
    void onPing(Ping* pNf)
    {
        ++pings;
        lastCount = pNf->referenceCount();
    }
    void onOtherPing(Ping*) { ++otherPings; }

    // Atomic because the test with several threads lets concurrent posts call onPing(). The plain
    // otherPings is touched in a single-threaded test only.
    std::atomic<int> pings{0};
    int otherPings = 0;
    std::atomic<int> lastCount{0};
};

} // namespace

TEST(NotificationCenter, ObserversCallAMemberFunctionForTheirClassOfNotification)
{
    NotificationCenter center;
    Receiver receiver;
    Observer<Receiver, Ping> observer(receiver, &Receiver::onPing);
    center.addObserver(observer);
    center.addObserver(Observer<Receiver, Ping>(receiver, &Receiver::onOtherPing));
    Notification::Ptr pLoud = new LoudPing, pPong = new Pong;
    EXPECT_TRUE(observer.accepts(pLoud.get()));
    EXPECT_FALSE(observer.accepts(pPong.get()));
    center.postNotification(new Ping);
    center.postNotification(new LoudPing);
    center.postNotification(new Pong);
    EXPECT_EQ(receiver.pings, 2) << "a derived class is accepted, another class is not";
    EXPECT_EQ(receiver.otherPings, 2);
    // The notification was a temporary, so the only reference during the callback is the one that
    // the post holds.
    EXPECT_EQ(receiver.lastCount, 1) << "the callback gets no reference of its own";

    Receiver other;
    // Observers are equal only if both the receiver and the member function match, which is what
    // lets the removal below take out onPing and leave onOtherPing.
    EXPECT_FALSE(observer.equals(Observer<Receiver, Ping>(other, &Receiver::onPing)));
    EXPECT_FALSE(observer.equals(Observer<Receiver, Ping>(receiver, &Receiver::onOtherPing)));
    center.removeObserver(observer);
    center.postNotification(new Ping);
    EXPECT_EQ(receiver.pings, 2);
    EXPECT_EQ(receiver.otherPings, 3);

    // The copy is disabled here, not the observer it was made from.
    Observer<Receiver, Ping> disabled(observer);
    disabled.disable();
    Notification::Ptr pPing = new Ping;
    disabled.notify(pPing.get());
    EXPECT_EQ(receiver.pings, 2) << "a disabled observer calls nothing";
}

TEST(NotificationCenter, PostsFromSeveralThreadsWhileObserversComeAndGo)
{
    NotificationCenter center;
    // The observer that comes and goes has a receiver of its own, as the number of posts that
    // reach it depends on timing.
    Receiver receiver, churn;
    center.addObserver(Observer<Receiver, Ping>(receiver, &Receiver::onPing));
    const int posters = 4, posts = 2000;
    std::vector<std::thread> threads;
    for (int i = 0; i < posters; i++)
        threads.emplace_back([&] {
            for (int n = 0; n < posts; n++)
                center.postNotification(new Ping);
        });
    Observer<Receiver, Ping> churning(churn, &Receiver::onPing);
    for (int n = 0; n < 500; n++)
    {
        center.addObserver(churning);
        center.removeObserver(churning);
    }
    for (auto& t : threads)
        t.join();
    // The permanent observer must get exactly 4 * 2000 = 8000 calls: changes to the list during a
    // post must neither skip nor repeat it.
    EXPECT_EQ(receiver.pings, posters * posts);
    EXPECT_EQ(center.countObservers(), 1u);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
