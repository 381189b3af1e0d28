/*
 * Provides streams that read as empty and discard what is written, using a buffer held in NullIOS.
 */
#include "kivo/nullstream.h"

namespace Kivo
{

NullStreamBuf::NullStreamBuf() = default;

NullStreamBuf::~NullStreamBuf() = default;

NullStreamBuf::int_type NullStreamBuf::readFromDevice()
{
    return char_traits::eof();
}

NullStreamBuf::int_type NullStreamBuf::writeToDevice(char c)
{
    // Reporting the character as written, and not eof, keeps the output stream from entering an
    // error state.
    return charToInt(c);
}

NullIOS::NullIOS()
{
    init(&_buf);
}

NullIOS::~NullIOS() = default;

NullStreamBuf* NullIOS::rdbuf()
{
    return &_buf;
}

NullInputStream::NullInputStream() : std::istream(&_buf) {}

NullInputStream::~NullInputStream() = default;

NullOutputStream::NullOutputStream() : std::ostream(&_buf) {}

NullOutputStream::~NullOutputStream() = default;

} // namespace Kivo
