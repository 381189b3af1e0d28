#include "kivo/drovik/deferreddelivery.h"

#include "kivo/errorhandler.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

thread_local DeferredDelivery* innermostScope = nullptr;

} // namespace

DeferredDelivery::DeferredDelivery() : _pOuter(innermostScope), _open(true)
{
    innermostScope = this;
}

DeferredDelivery::~DeferredDelivery()
{
    flush();
}

void DeferredDelivery::flush()
{
    if (_open)
    {
        // Deliveries started by the held-back ones belong to the outer scope.
        innermostScope = _pOuter;
        _open = false;
    }
    std::vector<Delivery> held;
    held.swap(_held);
    for (auto& delivery : held)
    {
        try
        {
            delivery();
        }
        catch (Kivo::Exception& exc)
        {
            ErrorHandler::handle(exc);
        }
        catch (std::exception& exc)
        {
            ErrorHandler::handle(exc);
        }
        catch (...)
        {
            ErrorHandler::handle();
        }
    }
}

void DeferredDelivery::run(Delivery delivery)
{
    if (innermostScope)
        innermostScope->_held.push_back(std::move(delivery));
    else
        delivery();
}

} // namespace Drovik
} // namespace Kivo
