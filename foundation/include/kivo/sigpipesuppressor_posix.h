#ifndef KIVO_SIGPIPESUPPRESSOR_POSIX_H
#define KIVO_SIGPIPESUPPRESSOR_POSIX_H

#include <csignal>

namespace Kivo
{

// Blocks SIGPIPE for the calling thread while it lives, and takes back the
// signal that a write to a peer that has gone raised, so that such a write
// (to a pipe, or sendfile to a socket) ends in EPIPE and never ends the
// process, whatever the process's disposition of the signal.
class SigPipeSuppressor
{
public:
    SigPipeSuppressor();
    ~SigPipeSuppressor();

    SigPipeSuppressor(const SigPipeSuppressor&) = delete;
    SigPipeSuppressor& operator=(const SigPipeSuppressor&) = delete;

    // Called after EPIPE: removes the signal that the write raised for us,
    // unless one was pending before (it belongs to someone else).
    void discardRaisedSignal();

private:
    sigset_t _set;
    sigset_t _saved;
    bool _wasPending;
};

} // namespace Kivo

#endif
