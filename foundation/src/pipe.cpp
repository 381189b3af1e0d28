/*
 * Hands the closing of either or both ends to a PipeImpl; assignment copies the pointer to it, so
 * both Pipe objects then use the same ends.
 */
#include "kivo/pipe.h"

namespace Kivo {

Pipe::Pipe() : _pImpl(new PipeImpl) {}

Pipe::Pipe(const Pipe& pipe) = default;

Pipe::~Pipe() = default;

Pipe& Pipe::operator=(const Pipe& pipe)
{
    _pImpl = pipe._pImpl;
    return *this;
}

void Pipe::close(CloseMode mode)
{
    switch (mode)
    {
    case CLOSE_READ_END:
        _pImpl->closeReadEnd();
        break;
    case CLOSE_WRITE_END:
        _pImpl->closeWriteEnd();
        break;
    default:
        _pImpl->closeReadEnd();
        _pImpl->closeWriteEnd();
        break;
    }
}

} // namespace Kivo
