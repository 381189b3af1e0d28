/*
 * A remote exception that also carries the parts it was built from, whose string goes to the base
 * class as well, and that can be copied, cloned and thrown again.
 */
#include "kivo/drovik/soap/faultexception.h"

#include <typeinfo>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

FaultException::FaultException(const Parts& parts) : RemoteException(parts.string), _parts(parts) {}

FaultException::FaultException(const FaultException& exc) = default;

FaultException::~FaultException() noexcept = default;

FaultException& FaultException::operator=(const FaultException& exc) = default;

const char* FaultException::name() const noexcept
{
    return RemoteException::name();
}

const char* FaultException::className() const noexcept
{
    return Kivo::Exception::typeName(typeid(*this));
}

Kivo::Exception* FaultException::clone() const
{
    return new FaultException(*this);
}

void FaultException::rethrow() const
{
    // Throws by this class, so a handler for FaultException still matches when the call came
    // through a base pointer.
    throw FaultException(*this);
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
