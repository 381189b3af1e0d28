#ifndef KIVO_DROVIK_DEFERREDDELIVERY_H
#define KIVO_DROVIK_DEFERREDDELIVERY_H

#include <functional>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Holds back the event deliveries a thread starts while it serves a
// request until that request has been answered. A control point waiting
// for an action's answer may be unable to take a notification meanwhile;
// sent from inside the action, the notification and the answer would wait
// for each other. Held back, the delivery also runs after the action has
// returned, outside every lock the action took.
//
// A scope belongs to the thread that opens it; scopes nest, and a
// delivery goes to the innermost one. Outside any scope run() delivers at
// once.
class DeferredDelivery
{
public:
    using Delivery = std::function<void()>;

    // Opens a scope on this thread.
    DeferredDelivery();
    // Runs what is still held back; never throws.
    ~DeferredDelivery();

    DeferredDelivery(const DeferredDelivery&) = delete;
    DeferredDelivery& operator=(const DeferredDelivery&) = delete;

    // Closes the scope and runs the held-back deliveries in the order they
    // were started. A delivery that fails is reported to the error handler
    // and the others still run.
    void flush();

    // Runs the delivery now, or at the end of this thread's innermost open
    // scope. Run now, its exceptions reach the caller.
    static void run(Delivery delivery);

private:
    DeferredDelivery* _pOuter;
    std::vector<Delivery> _held;
    bool _open;
};

} // namespace Drovik
} // namespace Kivo

#endif
