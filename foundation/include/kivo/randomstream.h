#ifndef KIVO_RANDOMSTREAM_H
#define KIVO_RANDOMSTREAM_H

#include "kivo/bufferedstreambuf.h"

#include <istream>

namespace Kivo
{

// A stream buffer whose bytes come from the system's cryptographic random
// source. When the source fails, the read reports the end of the input, so
// the stream fails rather than delivering bytes that are not random.
class RandomBuf : public BufferedStreamBuf
{
public:
    RandomBuf();
    ~RandomBuf() override;

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
};

// Holds the random stream buffer for the stream classes.
class RandomIOS : public virtual std::ios
{
public:
    RandomIOS();
    ~RandomIOS() override;

    RandomBuf* rdbuf();

protected:
    RandomBuf _buf;
};

// An input stream of cryptographically strong random bytes. It never ends;
// it fails only when the system's source fails.
class RandomInputStream : public RandomIOS, public std::istream
{
public:
    RandomInputStream();
    ~RandomInputStream() override;
};

} // namespace Kivo

#endif
