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
        UInt32 digest[5];       // chaining values H0 to H4
        UInt32 countLo;         // bits fed so far, low word
        UInt32 countHi;         // bits fed so far, high word
        unsigned char data[64]; // the current block, bytes in arrival order
        int slop;               // bytes of the current block filled so far
    };

    Context _context;
    Digest _digest;
};

} // namespace Kivo

#endif
