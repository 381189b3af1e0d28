#ifndef KIVO_MD5ENGINE_H
#define KIVO_MD5ENGINE_H

#include "kivo/digestengine.h"

namespace Kivo
{

// The MD5 message digest of RFC 1321: 16-byte digests.
class MD5Engine : public DigestEngine
{
public:
    enum
    {
        BLOCK_SIZE = 64,
        DIGEST_SIZE = 16
    };

    MD5Engine();
    ~MD5Engine() override;

    unsigned digestLength() const override;
    void reset() override;
    const Digest& digest() override;

protected:
    void updateImpl(const void* data, unsigned length) override;

private:
    struct Context
    {
        UInt32 state[4];          // chaining values A, B, C, D
        UInt32 count[2];          // bits fed so far: low word, then high word
        unsigned char buffer[64]; // bytes of the current block not yet processed
    };

    // Processes count whole blocks of 64 bytes.
    static void transform(UInt32 state[4], const unsigned char* blocks, std::size_t count);
    static void encode(unsigned char* output, const UInt32* input, unsigned length);

    Context _context;
    Digest _digest;
};

} // namespace Kivo

#endif
