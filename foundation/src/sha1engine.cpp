#include "kivo/sha1engine.h"

#include <cstring>
#include <string.h>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KIVO_SHA1_X86 1
#endif

namespace Kivo
{

namespace
{

inline UInt32 rotateLeft(UInt32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline UInt32 loadBigEndian(const unsigned char* p)
{
    UInt32 word;
    std::memcpy(&word, p, sizeof(word));
#if defined(KIVO_ARCH_LITTLE_ENDIAN)
    word = __builtin_bswap32(word);
#endif
    return word;
}

// Round constants of steps 0-19, 20-39, 40-59 and 60-79.
const UInt32 K1 = 0x5A827999;
const UInt32 K2 = 0x6ED9EBA1;
const UInt32 K3 = 0x8F1BBCDC;
const UInt32 K4 = 0xCA62C1D6;

// Step T of the eighty on the chaining state: each step works on the state
// rotated by one more place, so no value moves between steps. Word T of the
// schedule is the exclusive-or of the words 3, 8, 14 and 16 places back,
// rotated, kept in a rolling window of sixteen.
template <int T> [[gnu::always_inline]] inline void sha1Step(UInt32 (&v)[5], UInt32 (&w)[16])
{
    UInt32& a = v[(5 - T % 5) % 5];
    UInt32& b = v[(6 - T % 5) % 5];
    UInt32& c = v[(7 - T % 5) % 5];
    UInt32& d = v[(8 - T % 5) % 5];
    UInt32& e = v[(9 - T % 5) % 5];
    if constexpr (T >= 16)
        w[T & 15] = rotateLeft(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
    // The choice and majority functions in their forms with fewer
    // operations: d ^ (b & (c ^ d)) and (b & c) | (d & (b | c)).
    UInt32 f;
    if constexpr (T < 20)
        f = (d ^ (b & (c ^ d))) + K1;
    else if constexpr (T < 40)
        f = (b ^ c ^ d) + K2;
    else if constexpr (T < 60)
        f = ((b & c) | (d & (b | c))) + K3;
    else
        f = (b ^ c ^ d) + K4;
    e += rotateLeft(a, 5) + f + w[T & 15];
    b = rotateLeft(b, 30);
}

template <int... T>
[[gnu::always_inline]] inline void sha1Steps(UInt32 (&v)[5], UInt32 (&w)[16],
                                             std::integer_sequence<int, T...>)
{
    (sha1Step<T>(v, w), ...);
}

// Compresses count blocks of 64 message bytes into the chaining values, in
// portable code.
void compressPortable(UInt32 state[5], const unsigned char* blocks, std::size_t count)
{
    UInt32 w[16];
    for (; count > 0; --count, blocks += 64)
    {
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian(blocks + 4 * t);
        UInt32 v[5] = {state[0], state[1], state[2], state[3], state[4]};
        sha1Steps(v, w, std::make_integer_sequence<int, 80>());
        for (int i = 0; i < 5; ++i)
            state[i] += v[i];
    }
    // The schedule is wiped once the blocks are done.
    explicit_bzero(w, sizeof(w));
}

#if defined(KIVO_SHA1_X86)

// Four of the eighty steps with the SHA extensions: group G (0 to 19) takes
// the schedule words of msg[G % 4] into the running e (e[G % 2]), keeps
// the state in e[(G + 1) % 2] for the next group's e and advances the
// schedule of the groups to come: msg2 finishes the words of group G + 1,
// the exclusive-or adds to those of G + 2, msg1 starts those of G + 3.
template <int G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sha1Group(__m128i& abcd, __m128i (&e)[2],
                                                                           __m128i (&msg)[4])
{
    if constexpr (G == 0)
        e[0] = _mm_add_epi32(e[0], msg[0]);
    else
        e[G % 2] = _mm_sha1nexte_epu32(e[G % 2], msg[G % 4]);
    e[(G + 1) % 2] = abcd;
    if constexpr (G >= 3 && G <= 18)
        msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], msg[G % 4]);
    abcd = _mm_sha1rnds4_epu32(abcd, e[G % 2], G / 5);
    if constexpr (G >= 1 && G <= 16)
        msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], msg[G % 4]);
    if constexpr (G >= 2 && G <= 17)
        msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], msg[G % 4]);
}

template <int... G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void
sha1Groups(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4], const unsigned char* block,
           std::integer_sequence<int, G...>)
{
    // Message words in big-endian order, the first in the highest lane.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    for (int i = 0; i < 4; ++i)
        msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), reverse);
    (sha1Group<G>(abcd, e, msg), ...);
}

__attribute__((target("sha,sse4.1"))) void compressSHA(UInt32 state[5], const unsigned char* blocks,
                                                       std::size_t count)
{
    // a in the highest lane, d in the lowest; e in the highest lane of its own.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64)
    {
        const __m128i abcdBefore = abcd;
        __m128i e[2] = {e0, e0};
        __m128i msg[4];
        sha1Groups(abcd, e, msg, blocks, std::make_integer_sequence<int, 20>());
        // Group 19 left the state before it in e[0]: its e is that of the
        // last four steps.
        e0 = _mm_sha1nexte_epu32(e[0], e0);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = UInt32(_mm_extract_epi32(e0, 3));
}

// Whether the processor has the SHA extensions and the SSSE3 and SSE4.1
// instructions that go with them.
bool haveSHAExtensions()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSSE3) || !(ecx & bit_SSE4_1))
        return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return (ebx & bit_SHA) != 0;
}

#endif

using CompressFunction = void (*)(UInt32[5], const unsigned char*, std::size_t);

// The compression this processor runs fastest, chosen once.
CompressFunction compressFunction()
{
#if defined(KIVO_SHA1_X86)
    static const CompressFunction chosen = haveSHAExtensions() ? compressSHA : compressPortable;
    return chosen;
#else
    return compressPortable;
#endif
}

} // namespace

SHA1Engine::SHA1Engine()
{
    _digest.reserve(DIGEST_SIZE);
    reset();
}

SHA1Engine::~SHA1Engine()
{
    explicit_bzero(&_context, sizeof(_context));
}

unsigned SHA1Engine::digestLength() const
{
    return DIGEST_SIZE;
}

void SHA1Engine::reset()
{
    _context.digest[0] = 0x67452301;
    _context.digest[1] = 0xEFCDAB89;
    _context.digest[2] = 0x98BADCFE;
    _context.digest[3] = 0x10325476;
    _context.digest[4] = 0xC3D2E1F0;
    _context.countLo = 0;
    _context.countHi = 0;
    _context.slop = 0;
    std::memset(_context.data, 0, sizeof(_context.data));
}

void SHA1Engine::updateImpl(const void* buffer, unsigned length)
{
    const unsigned char* input = static_cast<const unsigned char*>(buffer);

    UInt32 bits = UInt32(length) << 3;
    _context.countLo += bits;
    if (_context.countLo < bits)
        ++_context.countHi;
    _context.countHi += UInt32(length) >> 29;

    const CompressFunction compress = compressFunction();
    // A block begun before is filled first; whole blocks are then compressed
    // straight from the caller's data and the rest kept for later.
    if (_context.slop > 0)
    {
        unsigned n = BLOCK_SIZE - unsigned(_context.slop);
        if (n > length)
            n = length;
        std::memcpy(_context.data + _context.slop, input, n);
        _context.slop += int(n);
        input += n;
        length -= n;
        if (_context.slop < BLOCK_SIZE)
            return;
        compress(_context.digest, _context.data, 1);
        _context.slop = 0;
    }
    const unsigned whole = length / BLOCK_SIZE;
    if (whole > 0)
    {
        compress(_context.digest, input, whole);
        input += std::size_t(whole) * BLOCK_SIZE;
        length -= whole * BLOCK_SIZE;
    }
    std::memcpy(_context.data, input, length);
    _context.slop = int(length);
}

const DigestEngine::Digest& SHA1Engine::digest()
{
    const UInt32 countLo = _context.countLo;
    const UInt32 countHi = _context.countHi;
    const CompressFunction compress = compressFunction();
    unsigned char* block = _context.data;

    int position = _context.slop;
    block[position++] = 0x80;
    if (position > 56)
    {
        std::memset(block + position, 0, std::size_t(BLOCK_SIZE - position));
        compress(_context.digest, block, 1);
        position = 0;
    }
    std::memset(block + position, 0, std::size_t(56 - position));
    // The message length in bits, big-endian.
    for (int i = 0; i < 4; ++i)
    {
        block[56 + i] = static_cast<unsigned char>(countHi >> (24 - 8 * i));
        block[60 + i] = static_cast<unsigned char>(countLo >> (24 - 8 * i));
    }
    compress(_context.digest, block, 1);

    unsigned char digest[DIGEST_SIZE];
    for (int i = 0; i < 5; ++i)
    {
        digest[4 * i] = static_cast<unsigned char>(_context.digest[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(_context.digest[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(_context.digest[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(_context.digest[i]);
    }
    _digest.assign(digest, digest + DIGEST_SIZE);
    reset();
    return _digest;
}

} // namespace Kivo
