/*
 * Stores the end point a listener serves and asserts that it isn't empty.
 */
#include "kivo/drovik/listener.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Drovik
{

Listener::Listener(const std::string& endPoint) : _endPoint(endPoint)
{
    KIVO_ASSERT(!_endPoint.empty());
}

Listener::~Listener() = default;

} // namespace Drovik
} // namespace Kivo
