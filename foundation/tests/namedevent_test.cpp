#include "kivo/namedevent.h"
#include "kivo/pipe.h"
#include "kivo/process.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Kivo;
using Kivo::Test::waitUntil;

namespace
{

// How long a wait that must stay blocked is watched before it is released.
const std::chrono::milliseconds STAYS_BLOCKED(300);

std::string uniqueName(const std::string& what)
{
    return "test-" + what + "-" + std::to_string(getpid());
}

std::string systemPath(const std::string& name)
{
    return "/dev/shm/kivo-" + std::to_string(geteuid()) + "/" + name;
}

// A file put where a test needs it, removed again at the end.
class PlantedFile
{
public:
    PlantedFile(const std::string& path, mode_t mode) : _path(path)
    {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0)
        {
            EXPECT_EQ(::fchmod(fd, mode), 0);
            ::close(fd);
        }
    }
    ~PlantedFile() { ::unlink(_path.c_str()); }
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;

private:
    std::string _path;
};

// A thread that waits once on an event and records that it was released.
class Waiter
{
public:
    explicit Waiter(NamedEvent& event)
        : _released(false), _thread(
                                [this, &event]
                                {
                                    event.wait();
                                    _released = true;
                                })
    {
    }
    ~Waiter() { _thread.join(); }
    bool released() const { return _released; }

private:
    std::atomic<bool> _released;
    std::thread _thread;
};

// A test child that reports "ready" on its output pipe once it holds the
// event.
struct Child
{
    Child(const char* mode, const std::string& name)
        : handle(Process::launch(KIVO_TEST_CHILD, {mode, name}, nullptr, &out, nullptr)), exited(false)
    {
        char ready[6];
        int got = 0;
        while (got < 6)
        {
            int n = out.readData(ready + got, 6 - got);
            if (n == 0)
                break;
            got += n;
        }
        EXPECT_EQ(std::string(ready, got), "ready\n");
    }
    Pipe out;
    ProcessHandle handle;
    std::atomic<bool> exited;
};

} // namespace

TEST(NamedEventTest, ObjectsOfOneNameShareTheEventAndAreUserPrivate)
{
    const std::string name = uniqueName("share");
    {
        NamedEvent a(name);
        NamedEvent b(name);
        struct stat st;
        ASSERT_EQ(stat(systemPath(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        Waiter waiter(b);
        a.set();
        EXPECT_TRUE(waitUntil([&] { return waiter.released(); }));
    }
    // The last holder removed the name.
    struct stat st;
    EXPECT_NE(stat(systemPath(name).c_str(), &st), 0);
}

TEST(NamedEventTest, NoOtherUserCanTakeANameFirst)
{
    const std::string name = uniqueName("taken");
    // What another user could plant in the shared directory under a name
    // of the user's is not where the user's events live.
    const std::string shared = "/dev/shm/kivo-" + std::to_string(geteuid()) + "-" + name;
    {
        PlantedFile planted(shared, 0666);
        NamedEvent event(name);
        event.set();
        event.wait();
    }
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm/kivo-" + std::to_string(geteuid())).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An object of another user at the name itself is refused, not shared.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    PlantedFile foreign(systemPath(name), 0600);
    ASSERT_EQ(chown(systemPath(name).c_str(), 65534, 65534), 0);
    try
    {
        NamedEvent event(name);
        FAIL() << "another user's object was shared";
    }
    catch (const SystemException& exc)
    {
        EXPECT_EQ(exc.message(), "named event taken by another user: " + name);
    }
}

TEST(NamedEventTest, SetBeforeWaitReleasesOneWaitOnly)
{
    NamedEvent event(uniqueName("pending"));
    event.set();
    event.set();
    event.wait(); // returns at once
    Waiter waiter(event);
    std::this_thread::sleep_for(STAYS_BLOCKED);
    EXPECT_FALSE(waiter.released());
    event.set();
    EXPECT_TRUE(waitUntil([&] { return waiter.released(); }));
}

TEST(NamedEventTest, RefusedNameThrowsWithTheName)
{
    try
    {
        NamedEvent event("a/b");
        FAIL() << "no exception";
    }
    catch (const SystemException& exc)
    {
        EXPECT_EQ(exc.message(), "cannot create named event: a/b");
    }
}

TEST(NamedEventTest, OneSetReleasesExactlyOneWaitInAnotherProcess)
{
    const std::string name = uniqueName("cross");
    NamedEvent event(name);
    Child first("wait-event", name);
    Child second("wait-event", name);
    std::thread t1([&] { first.exited = first.handle.wait() == 0; });
    std::thread t2([&] { second.exited = second.handle.wait() == 0; });

    event.set();
    EXPECT_TRUE(waitUntil([&] { return first.exited || second.exited; }));
    std::this_thread::sleep_for(STAYS_BLOCKED);
    EXPECT_FALSE(first.exited && second.exited);

    event.set();
    EXPECT_TRUE(waitUntil([&] { return first.exited && second.exited; }));
    t1.join();
    t2.join();
}

TEST(NamedEventTest, StateDoesNotOutliveACrashedHolder)
{
    const std::string name = uniqueName("crash");
    {
        Child holder("hold-event", name); // sets the event and keeps it
        Process::kill(holder.handle);
        EXPECT_EQ(holder.handle.wait(), 128 + 9);
    }
    NamedEvent event(name);
    Waiter waiter(event);
    std::this_thread::sleep_for(STAYS_BLOCKED);
    EXPECT_FALSE(waiter.released());
    event.set();
    EXPECT_TRUE(waitUntil([&] { return waiter.released(); }));
}
