/*
 * Checks the MD5 and SHA-1 engines through the common DigestEngine interface. The expected digests
 * come from published vectors, pinned values and the coreutils programs, and messages are fed both
 * whole and in pieces. Engines are reused from one message to the next, which works only because
 * digest() leaves them reset.
 */
#include "kivo/md5engine.h"
#include "kivo/sha1engine.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/randomdata.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

using namespace Kivo;
using Kivo::Test::randomBytes;

namespace
{

// One row per algorithm; make returns a fresh engine owned by the caller.
struct EngineKind
{
    const char* name;
    std::function<std::unique_ptr<DigestEngine>()> make;
    const char* tool; // the coreutils program that computes the same digest
    unsigned length;
};

// Other tables refer to these rows by position, so reordering them means changing the engine
// indexes and the pinned digests below.
const EngineKind ENGINES[] = {
    {"MD5", [] { return std::unique_ptr<DigestEngine>(new MD5Engine); }, "md5sum", 16},
    {"SHA1", [] { return std::unique_ptr<DigestEngine>(new SHA1Engine); }, "sha1sum", 20},
};

// Expects an engine with no pending input, since update() adds to what is already there. The
// digest() call resets it, so the same engine can be passed in again.
std::string hexOf(DigestEngine& engine, const std::string& message)
{
    engine.update(message);
    return DigestEngine::digestToHex(engine.digest());
}

} // namespace

TEST(DigestEngine, PublishedTestVectors)
{
    struct Case
    {
        int engine; // index into ENGINES
        std::string message;
        const char* hex;
    };
    const Case cases[] = {
        // RFC 1321 test suite
        {0, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {0, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {0, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {0, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {0, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {0, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // FIPS 180-1 examples
        {1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {1, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(ENGINES[c.engine].name) + " of " + c.message.substr(0, 20));
        auto engine = ENGINES[c.engine].make();
        engine->update(c.message);
        const DigestEngine::Digest& digest = engine->digest();
        EXPECT_EQ(digest.size(), engine->digestLength());
        EXPECT_EQ(DigestEngine::digestToHex(digest), c.hex);
    }
}

TEST(DigestEngine, PiecesDigestTwiceAndLength)
{
    const std::string message = randomBytes(400, 7);
    // Sizes around the 64-byte block: 1 + 63 fills a block exactly, 64 is a whole one and 65
    // spills over by a byte. The zeros must change nothing. They add up to 368 bytes, so the last
    // update adds the remaining 32 of 400.
    const unsigned pieces[] = {0, 1, 63, 64, 65, 0, 55, 56, 57, 7};
    for (const EngineKind& kind : ENGINES)
    {
        SCOPED_TRACE(kind.name);
        auto engine = kind.make();
        EXPECT_EQ(engine->digestLength(), kind.length);
        const std::string whole = hexOf(*engine, message);

        std::size_t offset = 0;
        for (unsigned n : pieces)
        {
            engine->update(message.data() + offset, n);
            offset += n;
        }
        engine->update(message.data() + offset, unsigned(message.size() - offset));
        EXPECT_EQ(DigestEngine::digestToHex(engine->digest()), whole);

        // digest() leaves the engine reset: the next digest is the empty one.
        const std::string empty = hexOf(*engine, "");
        // The first digest() result is dropped on purpose; only the reset it causes matters, so
        // that "abc" does not leak into the second.
        engine->update("abc");
        engine->digest();
        EXPECT_EQ(DigestEngine::digestToHex(engine->digest()), empty);

        // reset() must discard input that was never digested.
        engine->update("discarded");
        engine->reset();
        EXPECT_EQ(hexOf(*engine, ""), empty);
    }
}

TEST(DigestEngine, AgreesWithCoreutilsAroundTheBlockBoundary)
{
    Kivo::Test::TemporaryDirectory dir;
    for (const EngineKind& kind : ENGINES)
    {
        // Skipping leaves the whole test, so engines later in the table are not compared either.
        if (!Kivo::Test::haveCommand(kind.tool))
            GTEST_SKIP() << kind.tool << " is not installed";
        SCOPED_TRACE(kind.name);
        // All the files go into one command, as the tool prints one line per file in argument
        // order. That order ties output line i to expected[i], the digest for length i.
        std::string command = kind.tool;
        std::vector<std::string> expected;
        auto engine = kind.make();
        // Every length across the first two block boundaries and the padding
        // limits at 55/56 and 119/120 bytes.
        for (unsigned length = 0; length <= 130; ++length)
        {
            std::string data = randomBytes(length, length + 100);
            command += " " + Kivo::Test::shellQuote(dir.writeFile("m" + std::to_string(length), data));
            expected.push_back(hexOf(*engine, data));
        }
        std::istringstream output(Kivo::Test::runCommand(command));
        std::string line;
        std::size_t i = 0;
        while (std::getline(output, line))
        {
            // Stops before indexing past the end if the tool prints more lines than there are
            // files.
            ASSERT_LT(i, expected.size());
            // The digest is the text before the first space; the file name follows it.
            EXPECT_EQ(line.substr(0, line.find(' ')), expected[i]) << "length " << i;
            ++i;
        }
        // Also catches a tool that printed too little, since the loop above would then simply end
        // early.
        EXPECT_EQ(i, expected.size());
    }
}

TEST(DigestEngine, DigestsOfManyLengthsInPiecesArePinned)
{
    // Each length up to 300 and a few longer ones, fed in pieces of varying
    // size; the digest of all their digests is pinned (Python's hashlib).
    const char* const pinned[] = {"880d1516621f720115105a9b88281a90",
                                  "001c81ce034351d5aa48104255aa14cdea06977e"};
    std::vector<unsigned> lengths;
    for (unsigned n = 0; n < 300; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {1000, 4096 + 7, 65536 + 13});
    for (std::size_t k = 0; k < std::size(ENGINES); ++k)
    {
        SCOPED_TRACE(ENGINES[k].name);
        auto engine = ENGINES[k].make();
        auto outer = ENGINES[k].make();
        for (unsigned n : lengths)
        {
            std::string message(n, '\0');
            // Any fixed pattern would do, but the pinned digests depend on this one. Adding n
            // makes messages of different lengths start differently: length 5 starts with 5,
            // length 300 with 300 % 251 = 49.
            for (unsigned i = 0; i < n; ++i)
                message[i] = static_cast<char>((i * 7 + n) % 251);
            // Piece sizes run from 1 to 67, so some exceed a 64-byte block. Length 300 gives 300 %
            // 67 + 1 = 33: nine pieces of 33 bytes, then one of 3, which std::min cuts to size.
            const unsigned piece = n % 67 + 1;
            for (unsigned offset = 0; offset < n; offset += piece)
                engine->update(message.data() + offset, std::min(piece, n - offset));
            const DigestEngine::Digest& digest = engine->digest();
            // The raw digest bytes go in, not their hex text. A single wrong digest changes the
            // final value, but that value does not tell which length was wrong.
            outer->update(digest.data(), unsigned(digest.size()));
        }
        EXPECT_EQ(DigestEngine::digestToHex(outer->digest()), pinned[k]);
    }
}

TEST(DigestEngine, DigestToHex)
{
    // Each byte gives two lowercase digits with its leading zero kept, so 0x0F is "0f" and not
    // "f".
    EXPECT_EQ(DigestEngine::digestToHex({0x00, 0xAB, 0x0F}), "00ab0f");
    EXPECT_EQ(DigestEngine::digestToHex({}), "");
}
