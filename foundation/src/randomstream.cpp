/*
 * Offers the system's random bytes as an input stream: reading from RandomInputStream drains the
 * buffer in RandomBuf, which readFromDevice refills through getrandom.
 */
#include "kivo/randomstream.h"

#include <cerrno>
#include <sys/random.h>

namespace Kivo
{

namespace
{

// Bytes fetched from the system per refill.
const std::streamsize RANDOM_BUFFER_SIZE = 256;

} // namespace

RandomBuf::RandomBuf() : BufferedStreamBuf(RANDOM_BUFFER_SIZE, std::ios::in) {}

RandomBuf::~RandomBuf() = default;

int RandomBuf::readFromDevice(char* buffer, std::streamsize length)
{
    std::streamsize filled = 0;
    while (filled < length)
    {
        // May deliver fewer bytes than asked or be interrupted by a signal, hence the loop.
        ssize_t n = ::getrandom(buffer + filled, std::size_t(length - filled), 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Reports failure even if some bytes had already arrived.
            return -1;
        }
        filled += n;
    }
    return int(filled);
}

RandomIOS::RandomIOS()
{
    init(&_buf);
}

RandomIOS::~RandomIOS() = default;

RandomBuf* RandomIOS::rdbuf()
{
    return &_buf;
}

RandomInputStream::RandomInputStream() : std::istream(&_buf) {}

RandomInputStream::~RandomInputStream() = default;

} // namespace Kivo
