/*
 * Passes the end point on to Listener, which asserts it isn't empty.
 */
#include "kivo/drovik/eventlistener.h"

namespace Kivo
{
namespace Drovik
{

EventListener::EventListener(const std::string& endPoint) : Listener(endPoint) {}

EventListener::~EventListener() = default;

} // namespace Drovik
} // namespace Kivo
