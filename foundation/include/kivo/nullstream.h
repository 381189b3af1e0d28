#ifndef KIVO_NULLSTREAM_H
#define KIVO_NULLSTREAM_H

#include "kivo/unbufferedstreambuf.h"

#include <istream>
#include <ostream>

namespace Kivo
{

// A stream buffer with nothing to read that takes and discards every
// character written to it.
class NullStreamBuf : public UnbufferedStreamBuf
{
public:
    NullStreamBuf();
    ~NullStreamBuf() override;

private:
    int_type readFromDevice() override;
    int_type writeToDevice(char c) override;
};

// The stream base of the null streams: holds their stream buffer.
class NullIOS : public virtual std::ios
{
public:
    NullIOS();
    ~NullIOS() override;

    NullStreamBuf* rdbuf();

protected:
    NullStreamBuf _buf;
};

// An input stream that is always at its end.
class NullInputStream : public NullIOS, public std::istream
{
public:
    NullInputStream();
    ~NullInputStream() override;
};

// An output stream that discards everything and stays good.
class NullOutputStream : public NullIOS, public std::ostream
{
public:
    NullOutputStream();
    ~NullOutputStream() override;
};

} // namespace Kivo

#endif
