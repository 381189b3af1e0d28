/*
 * Computes the MD5 digest of a message that may arrive in pieces of any size. updateImpl counts
 * the bits, collects partial blocks in the context's buffer and hands each full 64-byte block to
 * transform, which mixes it into the four state words. digest() pads the message, adds its length,
 * writes out the state and resets the engine for the next message. The context carries all
 * progress between calls, so one engine serves one message at a time.
 */
#include "kivo/md5engine.h"

#include <cstring>
#include <string.h>

namespace Kivo
{

namespace
{

// The four auxiliary functions of the RFC and one step of each round:
// a = b + ((a + f(b, c, d) + x + ac) <<< s).
inline UInt32 rotateLeft(UInt32 x, int n)
{
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the rounds
    // use 4 to 23.
    return (x << n) | (x >> (32 - n));
}

// The message word i of a block: its four bytes, least significant first.
inline UInt32 word(const unsigned char* block, int i)
{
    UInt32 x;
    // Copying the bytes works at any address, whereas reading through a UInt32 pointer would need
    // an aligned block.
    std::memcpy(&x, block + 4 * i, sizeof(x));
#if defined(KIVO_ARCH_BIG_ENDIAN)
    x = __builtin_bswap32(x);
#endif
    return x;
}

// F in the form with fewer operations, d ^ (b & (c ^ d)); G as the sum of
// its two terms, which share no bit, so that the one without b is added
// while b is still being computed.
inline void FF(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac)
{
    a = b + rotateLeft(a + x + ac + (d ^ (b & (c ^ d))), s);
}

inline void GG(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac)
{
    a = b + rotateLeft(a + x + ac + (c & ~d) + (b & d), s);
}

inline void HH(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac)
{
    a = b + rotateLeft(a + x + ac + (b ^ c ^ d), s);
}

inline void II(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac)
{
    a = b + rotateLeft(a + x + ac + (c ^ (b | ~d)), s);
}

// The padding of the final block: one bit, then zeros.
const unsigned char PADDING[64] = {0x80};

} // namespace

MD5Engine::MD5Engine()
{
    _digest.reserve(DIGEST_SIZE);
    reset();
}

MD5Engine::~MD5Engine()
{
    // A plain memset just before the object ends may be optimised away, leaving message data in
    // memory.
    explicit_bzero(&_context, sizeof(_context));
}

unsigned MD5Engine::digestLength() const
{
    return DIGEST_SIZE;
}

void MD5Engine::reset()
{
    std::memset(&_context, 0, sizeof(_context));
    // The starting state laid down for MD5; other values would give digests that no other
    // implementation matches.
    _context.state[0] = 0x67452301;
    _context.state[1] = 0xEFCDAB89;
    _context.state[2] = 0x98BADCFE;
    _context.state[3] = 0x10325476;
}

void MD5Engine::updateImpl(const void* input, unsigned length)
{
    const unsigned char* data = static_cast<const unsigned char*>(input);
    // The number of bytes waiting in the buffer: the bit count divided by 8, modulo 64. After 100
    // bytes the count is 800 and the index 36.
    unsigned index = (_context.count[0] >> 3) & 0x3F;

    UInt32 bits = UInt32(length) << 3;
    _context.count[0] += bits;
    // A sum smaller than what was added means the low word wrapped, so one is carried into the
    // high word.
    if (_context.count[0] < bits)
        ++_context.count[1];
    // These are the top three bits that the shift by 3 pushed out. For 2^29 bytes bits is 0, and
    // the high word grows by 1.
    _context.count[1] += UInt32(length) >> 29;

    unsigned partLength = BLOCK_SIZE - index;
    unsigned i = 0;
    // With 36 bytes waiting and 200 coming in, 28 fill the buffer, two whole blocks take 128, and
    // the last 44 wait in the buffer.
    if (length >= partLength)
    {
        std::memcpy(&_context.buffer[index], data, partLength);
        transform(_context.state, _context.buffer, 1);
        // Whole blocks are processed straight from the caller's data.
        i = partLength;
        const unsigned whole = (length - i) / BLOCK_SIZE;
        transform(_context.state, &data[i], whole);
        i += whole * BLOCK_SIZE;
        index = 0;
    }
    // Fewer than 64 bytes are left on either path, so they fit behind index.
    std::memcpy(&_context.buffer[index], &data[i], length - i);
}

const DigestEngine::Digest& MD5Engine::digest()
{
    unsigned char bits[8];
    // The length must be saved before padding, because the padding itself goes through update and
    // raises the count.
    encode(bits, _context.count, 8);

    unsigned index = (_context.count[0] >> 3) & 0x3F;
    // Padding stops 8 bytes short of a block's end to leave room for the length. Index 36 gets 20
    // bytes and index 60 gets 60, which spills into another block. The result is 1 to 64, so
    // PADDING is long enough and at least the one bit is always added.
    unsigned padLength = (index < 56) ? (56 - index) : (120 - index);
    update(PADDING, padLength);
    update(bits, 8);

    unsigned char digest[DIGEST_SIZE];
    encode(digest, _context.state, DIGEST_SIZE);
    _digest.assign(digest, digest + DIGEST_SIZE);
    reset();
    // The reference is to a member that the next call of digest() overwrites, so copy it to keep
    // it.
    return _digest;
}

void MD5Engine::encode(unsigned char* output, const UInt32* input, unsigned length)
{
    // Writes each word least significant byte first on any platform: 0x67452301 becomes 01 23 45
    // 67. length counts bytes and must be a multiple of 4.
    for (unsigned i = 0, j = 0; j < length; ++i, j += 4)
    {
        output[j] = static_cast<unsigned char>(input[i] & 0xFF);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xFF);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xFF);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xFF);
    }
}

void MD5Engine::transform(UInt32 state[4], const unsigned char* blocks, std::size_t count)
{
    // The words are read straight from each block, so no copy of the
    // message is left behind on the stack.
    for (; count > 0; --count, blocks += BLOCK_SIZE)
    {
        // Works on copies, because the old state is needed again at the end of the block.
        UInt32 a = state[0];
        UInt32 b = state[1];
        UInt32 c = state[2];
        UInt32 d = state[3];

        // Round 1
        FF(a, b, c, d, word(blocks, 0), 7, 0xd76aa478);
        // Instead of moving values between variables, each step passes them in rotated roles: the
        // word just computed takes the place of b in the next step.
        FF(d, a, b, c, word(blocks, 1), 12, 0xe8c7b756);
        FF(c, d, a, b, word(blocks, 2), 17, 0x242070db);
        FF(b, c, d, a, word(blocks, 3), 22, 0xc1bdceee);
        FF(a, b, c, d, word(blocks, 4), 7, 0xf57c0faf);
        FF(d, a, b, c, word(blocks, 5), 12, 0x4787c62a);
        FF(c, d, a, b, word(blocks, 6), 17, 0xa8304613);
        FF(b, c, d, a, word(blocks, 7), 22, 0xfd469501);
        FF(a, b, c, d, word(blocks, 8), 7, 0x698098d8);
        FF(d, a, b, c, word(blocks, 9), 12, 0x8b44f7af);
        FF(c, d, a, b, word(blocks, 10), 17, 0xffff5bb1);
        FF(b, c, d, a, word(blocks, 11), 22, 0x895cd7be);
        FF(a, b, c, d, word(blocks, 12), 7, 0x6b901122);
        FF(d, a, b, c, word(blocks, 13), 12, 0xfd987193);
        FF(c, d, a, b, word(blocks, 14), 17, 0xa679438e);
        FF(b, c, d, a, word(blocks, 15), 22, 0x49b40821);
        // Round 2
        GG(a, b, c, d, word(blocks, 1), 5, 0xf61e2562);
        // The word index advances by 5 modulo 16 in this round, starting at 1, so each word is
        // used once.
        GG(d, a, b, c, word(blocks, 6), 9, 0xc040b340);
        GG(c, d, a, b, word(blocks, 11), 14, 0x265e5a51);
        GG(b, c, d, a, word(blocks, 0), 20, 0xe9b6c7aa);
        GG(a, b, c, d, word(blocks, 5), 5, 0xd62f105d);
        GG(d, a, b, c, word(blocks, 10), 9, 0x02441453);
        GG(c, d, a, b, word(blocks, 15), 14, 0xd8a1e681);
        GG(b, c, d, a, word(blocks, 4), 20, 0xe7d3fbc8);
        GG(a, b, c, d, word(blocks, 9), 5, 0x21e1cde6);
        GG(d, a, b, c, word(blocks, 14), 9, 0xc33707d6);
        GG(c, d, a, b, word(blocks, 3), 14, 0xf4d50d87);
        GG(b, c, d, a, word(blocks, 8), 20, 0x455a14ed);
        GG(a, b, c, d, word(blocks, 13), 5, 0xa9e3e905);
        GG(d, a, b, c, word(blocks, 2), 9, 0xfcefa3f8);
        GG(c, d, a, b, word(blocks, 7), 14, 0x676f02d9);
        GG(b, c, d, a, word(blocks, 12), 20, 0x8d2a4c8a);
        // Round 3
        HH(a, b, c, d, word(blocks, 5), 4, 0xfffa3942);
        // Here the index starts at 5 and advances by 3.
        HH(d, a, b, c, word(blocks, 8), 11, 0x8771f681);
        HH(c, d, a, b, word(blocks, 11), 16, 0x6d9d6122);
        HH(b, c, d, a, word(blocks, 14), 23, 0xfde5380c);
        HH(a, b, c, d, word(blocks, 1), 4, 0xa4beea44);
        HH(d, a, b, c, word(blocks, 4), 11, 0x4bdecfa9);
        HH(c, d, a, b, word(blocks, 7), 16, 0xf6bb4b60);
        HH(b, c, d, a, word(blocks, 10), 23, 0xbebfbc70);
        HH(a, b, c, d, word(blocks, 13), 4, 0x289b7ec6);
        HH(d, a, b, c, word(blocks, 0), 11, 0xeaa127fa);
        HH(c, d, a, b, word(blocks, 3), 16, 0xd4ef3085);
        HH(b, c, d, a, word(blocks, 6), 23, 0x04881d05);
        HH(a, b, c, d, word(blocks, 9), 4, 0xd9d4d039);
        HH(d, a, b, c, word(blocks, 12), 11, 0xe6db99e5);
        HH(c, d, a, b, word(blocks, 15), 16, 0x1fa27cf8);
        HH(b, c, d, a, word(blocks, 2), 23, 0xc4ac5665);
        // Round 4
        II(a, b, c, d, word(blocks, 0), 6, 0xf4292244);
        // Here the index starts at 0 and advances by 7.
        II(d, a, b, c, word(blocks, 7), 10, 0x432aff97);
        II(c, d, a, b, word(blocks, 14), 15, 0xab9423a7);
        II(b, c, d, a, word(blocks, 5), 21, 0xfc93a039);
        II(a, b, c, d, word(blocks, 12), 6, 0x655b59c3);
        II(d, a, b, c, word(blocks, 3), 10, 0x8f0ccc92);
        II(c, d, a, b, word(blocks, 10), 15, 0xffeff47d);
        II(b, c, d, a, word(blocks, 1), 21, 0x85845dd1);
        II(a, b, c, d, word(blocks, 8), 6, 0x6fa87e4f);
        II(d, a, b, c, word(blocks, 15), 10, 0xfe2ce6e0);
        II(c, d, a, b, word(blocks, 6), 15, 0xa3014314);
        II(b, c, d, a, word(blocks, 13), 21, 0x4e0811a1);
        II(a, b, c, d, word(blocks, 4), 6, 0xf7537e82);
        II(d, a, b, c, word(blocks, 11), 10, 0xbd3af235);
        II(c, d, a, b, word(blocks, 2), 15, 0x2ad7d2bb);
        II(b, c, d, a, word(blocks, 9), 21, 0xeb86d391);

        // Adding to the old state chains the blocks, so they must be processed in message order.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

} // namespace Kivo
