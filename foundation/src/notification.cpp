/*
 * Names a notification after its dynamic type, so a derived class reports its own.
 */
#include "kivo/notification.h"

#include "kivo/exception.h"

#include <typeinfo>

namespace Kivo {

Notification::Notification() = default;

Notification::~Notification() = default;

std::string Notification::name() const
{
    return Exception::typeName(typeid(*this));
}

} // namespace Kivo
