/*
 * Checks that the random stream delivers the requested bytes and that a failing system source is
 * reported by both the stream and the generator. The failure is produced with a seccomp filter in
 * a child process, because an installed filter cannot be removed again.
 */
#include "kivo/exception.h"
#include "kivo/random.h"
#include "kivo/randomstream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Kivo;

namespace
{

// Makes every getrandom(2) of this process fail with EIO from now on.
bool breakRandomSource()
{
    // Loads the system call number and compares it with getrandom. A match runs on to the rule
    // that returns EIO; anything else skips one instruction and is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    // The first call has to succeed before the second: without it an unprivileged process may not
    // install a filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Run in a child process: 0 when a failing source is reported everywhere.
int checkFailingSourceIsReported()
{
    // Each failure has its own exit code: 2 when the filter could not be installed, 3 for the
    // stream and 4 for the generator.
    if (!breakRandomSource())
        return 2;
    RandomInputStream rstr;
    char bytes[16];
    rstr.read(bytes, sizeof(bytes));
    // Besides failing, the stream must not claim to have delivered any bytes.
    if (rstr.good() || rstr.gcount() != 0)
        return 3;
    Random rnd;
    try
    {
        rnd.seed();
        return 4;
    }
    catch (const SystemException&)
    {
    }
    return 0;
}

} // namespace

TEST(RandomInputStream, DeliversAnyAmountAndStaysGood)
{
    RandomInputStream rstr;
    for (std::size_t length : {std::size_t(16), std::size_t(1), std::size_t(255), std::size_t(100000)})
    {
        std::string bytes(length, '\0');
        rstr.read(&bytes[0], std::streamsize(length));
        EXPECT_EQ(rstr.gcount(), std::streamsize(length));
        EXPECT_TRUE(rstr.good());
        if (length >= 255)
        {
            // 255 random bytes hold about 160 different values on average, so 100 leaves ample
            // room for chance while still catching constant or repeating data.
            EXPECT_GT(std::set<char>(bytes.begin(), bytes.end()).size(), 100u);
        }
    }
    std::string a(32, '\0');
    std::string b(32, '\0');
    RandomInputStream().read(&a[0], 32);
    RandomInputStream().read(&b[0], 32);
    EXPECT_NE(a, b);
}

TEST(RandomInputStream, ReseedingMixesInTrueRandomness)
{
    Random a;
    Random b;
    a.seed(5);
    b.seed(5);
    // Seeding without an argument comes on top of seed 5, which a also has, so the sequences must
    // part.
    b.seed();
    int same = 0;
    for (int i = 0; i < 64; ++i)
        same += a.next() == b.next();
    // Single values may agree by chance; only complete agreement is an error.
    EXPECT_LT(same, 64);
}

TEST(RandomInputStream, FailingSourceFailsTheStreamAndThrowsFromTheGenerator)
{
    // In this style the child starts the test program afresh instead of continuing from a fork,
    // which matters if threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child at once with the code, without running exit handlers or static
    // destructors.
    EXPECT_EXIT(std::_Exit(checkFailingSourceIsReported()), ::testing::ExitedWithCode(0), "");
}
