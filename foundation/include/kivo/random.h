#ifndef KIVO_RANDOM_H
#define KIVO_RANDOM_H

#include "kivo/foundation.h"

#include <memory>

namespace Kivo
{

// A fast, seedable pseudo-random number generator: additive feedback over a
// table of 32-bit words whose size the caller chooses, seeded through the
// Park-Miller minimal standard generator. Not for secrets: use
// RandomInputStream where a value must not be guessed. Not synchronised.
class Random
{
public:
    // State sizes in bytes at which the generator type changes.
    enum Type
    {
        BREAK_0 = 8,
        BREAK_1 = 32,
        BREAK_2 = 64,
        BREAK_3 = 128,
        BREAK_4 = 256
    };

    // Requires BREAK_0 <= stateSize <= BREAK_4; seeds from the time of day.
    explicit Random(int stateSize = 256);
    ~Random();

    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // Restarts the sequence from the seed.
    void seed(UInt32 seed);
    // Mixes bytes of the cryptographic random source into the table. Throws
    // SystemException when the source cannot deliver them.
    void seed();

    // The next number, from 0 to 2^31 - 1.
    UInt32 next();
    // next() modulo n; n must not be 0.
    UInt32 next(UInt32 n);

private:
    void initState(UInt32 seed, int size);
    static UInt32 goodRand(Int32 x);

    UInt32* _fptr;
    UInt32* _rptr;
    UInt32* _state;
    int _randType;
    int _randDeg;
    int _randSep;
    UInt32* _endPtr;
    // Word 0 is reserved; the table starts at word 1.
    std::unique_ptr<UInt32[]> _pBuffer;
};

} // namespace Kivo

#endif
