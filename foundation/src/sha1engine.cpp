#include "kivo/sha1engine.h"

#include <cstring>
#include <string.h>

namespace Kivo
{

namespace
{

inline UInt32 rotateLeft(UInt32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Round constants of steps 0-19, 20-39, 40-59 and 60-79.
const UInt32 K1 = 0x5A827999;
const UInt32 K2 = 0x6ED9EBA1;
const UInt32 K3 = 0x8F1BBCDC;
const UInt32 K4 = 0xCA62C1D6;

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

    // The block fills in arrival order; each full block is processed at once.
    unsigned char* block = reinterpret_cast<unsigned char*>(_context.data);
    while (length > 0)
    {
        unsigned n = BLOCK_SIZE - unsigned(_context.slop);
        if (n > length)
            n = length;
        std::memcpy(block + _context.slop, input, n);
        _context.slop += int(n);
        input += n;
        length -= n;
        if (_context.slop == BLOCK_SIZE)
        {
            byteReverse(_context.data, BLOCK_SIZE);
            transform();
            _context.slop = 0;
        }
    }
}

const DigestEngine::Digest& SHA1Engine::digest()
{
    UInt32 countLo = _context.countLo;
    UInt32 countHi = _context.countHi;
    unsigned char* block = reinterpret_cast<unsigned char*>(_context.data);

    int position = int((countLo >> 3) & 0x3F);
    block[position++] = 0x80;
    if (position > 56)
    {
        std::memset(block + position, 0, std::size_t(BLOCK_SIZE - position));
        byteReverse(_context.data, BLOCK_SIZE);
        transform();
        std::memset(block, 0, 56);
    }
    else
    {
        std::memset(block + position, 0, std::size_t(56 - position));
    }
    byteReverse(_context.data, BLOCK_SIZE);
    _context.data[14] = countHi;
    _context.data[15] = countLo;
    transform();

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

void SHA1Engine::byteReverse(UInt32* buffer, int byteCount)
{
#if defined(KIVO_ARCH_LITTLE_ENDIAN)
    for (int i = 0; i < byteCount / 4; ++i)
        buffer[i] = __builtin_bswap32(buffer[i]);
#else
    (void)buffer;
    (void)byteCount;
#endif
}

void SHA1Engine::transform()
{
    // The schedule is kept as a rolling window of sixteen words: word t is
    // the exclusive-or of the words 3, 8, 14 and 16 places back, rotated.
    UInt32 w[16];
    std::memcpy(w, _context.data, sizeof(w));
    auto word = [&w](int t)
    {
        if (t >= 16)
            w[t & 15] = rotateLeft(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        return w[t & 15];
    };

    UInt32 a = _context.digest[0];
    UInt32 b = _context.digest[1];
    UInt32 c = _context.digest[2];
    UInt32 d = _context.digest[3];
    UInt32 e = _context.digest[4];
    auto step = [&](UInt32 f, UInt32 x)
    {
        UInt32 temp = rotateLeft(a, 5) + f + e + x;
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = temp;
    };

    for (int t = 0; t < 20; ++t)
        step(((b & c) | (~b & d)) + K1, word(t));
    for (int t = 20; t < 40; ++t)
        step((b ^ c ^ d) + K2, word(t));
    for (int t = 40; t < 60; ++t)
        step(((b & c) | (b & d) | (c & d)) + K3, word(t));
    for (int t = 60; t < 80; ++t)
        step((b ^ c ^ d) + K4, word(t));

    _context.digest[0] += a;
    _context.digest[1] += b;
    _context.digest[2] += c;
    _context.digest[3] += d;
    _context.digest[4] += e;

    explicit_bzero(w, sizeof(w));
}

} // namespace Kivo
