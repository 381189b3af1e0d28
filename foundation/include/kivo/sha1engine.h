#ifndef KIVO_SHA1ENGINE_H
#define KIVO_SHA1ENGINE_H

#include "kivo/digestengine.h"

namespace Kivo
{

// The SHA-1 message digest of FIPS 180-1: 20-byte digests.
class SHA1Engine : public DigestEngine
{
public:
    enum
    {
        BLOCK_SIZE = 64,
        DIGEST_SIZE = 20
    };

    SHA1Engine();
    ~SHA1Engine() override;

    unsigned digestLength() const override;
    void reset() override;
    const Digest& digest() override;

protected:
    void updateImpl(const void* data, unsigned length) override;

private:
    struct Context
    {
        UInt32 digest[5]; // chaining values H0 to H4
        UInt32 countLo;   // bits fed so far, low word
        UInt32 countHi;   // bits fed so far, high word
        UInt32 data[16];  // the current block, filled as bytes in arrival order
        int slop;         // bytes of the current block filled so far
    };

    // Processes the block in data, whose words hold big-endian message bytes.
    void transform();
    // Turns count / 4 words of message bytes into big-endian numbers in place.
    static void byteReverse(UInt32* buffer, int byteCount);

    Context _context;
    Digest _digest;
};

} // namespace Kivo

#endif
