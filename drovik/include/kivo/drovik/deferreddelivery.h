#ifndef KIVO_DROVIK_DEFERREDDELIVERY_H
#define KIVO_DROVIK_DEFERREDDELIVERY_H

#include <functional>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Holds back the event deliveries a thread starts while it serves a
// request, and hands them to the delivery thread once the request has
// ended. A control point waiting for an action's answer may be unable to
// take a notification meanwhile; sent from inside the action, or from the
// serving thread before the answer has left it, the notification and the
// answer would wait for each other. Handed on, the delivery also runs
// outside every lock the action took.
//
// A scope belongs to the thread that opens it; scopes nest, and a
// delivery goes to the innermost one. Outside any scope run() delivers at
// once, on the calling thread. The delivery thread runs what it is handed
// one after the other, in the order the scopes ended.
class DeferredDelivery
{
public:
    using Delivery = std::function<void()>;

    // Opens a scope on this thread.
    DeferredDelivery();
    // Hands on what is still held back; never throws.
    ~DeferredDelivery();

    DeferredDelivery(const DeferredDelivery&) = delete;
    DeferredDelivery& operator=(const DeferredDelivery&) = delete;

    // Closes the scope and hands the held-back deliveries, in the order
    // they were started, to the delivery thread. A delivery that fails
    // there is reported to the error handler and the others still run.
    void flush();

    // Runs the delivery now, or holds it back until this thread's
    // innermost open scope ends. Run now, its exceptions reach the caller.
    static void run(Delivery delivery);

    // Waits until the delivery thread has run everything handed to it so
    // far; for tests and orderly shutdowns.
    static void drain();

private:
    DeferredDelivery* _pOuter;
    std::vector<Delivery> _held;
    bool _open;
};

} // namespace Drovik
} // namespace Kivo

#endif
