/*
 * Produces 31-bit pseudo-random numbers from a state whose size picks the generator. Type 0 keeps
 * one word and steps it with goodRand; the others add together two words that lie a fixed distance
 * apart in a ring. The constructor sets up the ring pointers and seeds from the time, and seed()
 * can then replace the state with system randomness.
 */
#include "kivo/random.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/randomstream.h"

#include <ctime>

namespace Kivo
{

namespace
{

// Generator type, degree and separation by state size; see Random::Type.
struct Layout
{
    int type;
    int degree;
    int separation;
};

// A size between two breaks gets the layout of the lower one, which is sure to fit.
Layout layoutFor(int size)
{
    if (size < Random::BREAK_1)
        return {0, 0, 0};
    if (size < Random::BREAK_2)
        return {1, 7, 3};
    if (size < Random::BREAK_3)
        return {2, 15, 1};
    if (size < Random::BREAK_4)
        return {3, 31, 3};
    return {4, 63, 1};
}

} // namespace

Random::Random(int stateSize)
{
    KIVO_ASSERT(BREAK_0 <= stateSize && stateSize <= BREAK_4);
    _pBuffer.reset(new UInt32[std::size_t(stateSize) / sizeof(UInt32)]());
    initState(static_cast<UInt32>(std::time(nullptr)), stateSize);
}

Random::~Random() = default;

// x * 16807 mod (2^31 - 1) in Schrage's form, which never overflows 32 bits.
UInt32 Random::goodRand(Int32 x)
{
    // Zero would map to itself forever, so another start value replaces it.
    if (x == 0)
        x = 123459876;
    Int32 hi = x / 127773;
    Int32 lo = x % 127773;
    // For x = 127773, hi is 1 and lo is 0, giving -2836; adding the modulus yields 2147480811.
    x = 16807 * lo - 2836 * hi;
    if (x < 0)
        x += 0x7FFFFFFF;
    return static_cast<UInt32>(x);
}

void Random::initState(UInt32 s, int size)
{
    if (size < BREAK_0)
    {
        KIVO_BUGCHECK_MSG("not enough state");
        return;
    }
    Layout layout = layoutFor(size);
    _randType = layout.type;
    _randDeg = layout.degree;
    _randSep = layout.separation;
    // The state starts at word 1, so degree 63 needs a buffer of 64 words.
    _state = &_pBuffer[1];
    _endPtr = _state + _randDeg;
    _fptr = _state + _randSep;
    _rptr = _state;
    // Must come last, since seeding runs next() over the pointers set above.
    seed(s);
}

void Random::seed(UInt32 x)
{
    _state[0] = x;
    int discard = 50;
    if (_randType != 0)
    {
        for (int i = 1; i < _randDeg; ++i)
            _state[i] = goodRand(static_cast<Int32>(_state[i - 1]));
        _fptr = _state + _randSep;
        _rptr = _state;
        discard = 10 * _randDeg;
    }
    // The first results still show the seed's linear structure.
    for (int i = 0; i < discard; ++i)
        next();
}

// Overwrites the state words only; the ring pointers can stay, as their distance is unchanged.
void Random::seed()
{
    std::streamsize length = std::streamsize(sizeof(UInt32)) * (_randType == 0 ? 1 : _randDeg);
    RandomInputStream rstr;
    rstr.read(reinterpret_cast<char*>(_state), length);
    if (rstr.gcount() != length)
        throw SystemException("cannot read from the random source");
}

UInt32 Random::next()
{
    if (_randType == 0)
    {
        UInt32 i = goodRand(static_cast<Int32>(_state[0])) & 0x7FFFFFFF;
        _state[0] = i;
        return i;
    }
    *_fptr += *_rptr;
    // Drops the lowest bit, the least random one: a sum of 7 gives 3.
    UInt32 result = (*_fptr >> 1) & 0x7FFFFFFF;
    if (++_fptr >= _endPtr)
    {
        // The pointers stay a fixed distance apart, so both never reach the end in the same step.
        _fptr = _state;
        ++_rptr;
    }
    else if (++_rptr >= _endPtr)
    {
        _rptr = _state;
    }
    return result;
}

UInt32 Random::next(UInt32 n)
{
    KIVO_ASSERT(n > 0);
    return next() % n;
}

} // namespace Kivo
