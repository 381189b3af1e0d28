/*
 * Gives remote objects their default event behaviour: no events reported, and a registered
 * listener remembered by address only, so no ownership passes.
 */
#include "kivo/drovik/remoteobject.h"

namespace Kivo
{
namespace Drovik
{

RemoteObject::RemoteObject(const std::string& oid) : Identifiable(oid), _pEventListener(nullptr) {}

RemoteObject::~RemoteObject() = default;

bool RemoteObject::drovik__hasEvents() const
{
    return false;
}

void RemoteObject::drovik__registerEvents(EventListener& listener)
{
    _pEventListener = &listener;
}

void RemoteObject::drovik__unregisterEvents(EventListener&) {}

} // namespace Drovik
} // namespace Kivo
