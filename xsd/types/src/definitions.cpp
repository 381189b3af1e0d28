#include "kivo/xsd/types/definitions.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

namespace {

// Inserts under the object's name; a name already present keeps the first
// object and is reported with the kind of object.
template <class M, class P> void insertNamed(M& map, const P& p, const char* kind)
{
    if (!map.insert(std::make_pair(p->name(), p)).second)
        throw ElementAlreadyDefinedException(kind, p->name());
}

} // namespace

Definitions::Definitions(const std::string& targetNamespace) : _targetNamespace(targetNamespace) {}

Definitions::~Definitions() {}

void Definitions::addMessage(Kivo::AutoPtr<Message> pMessage)
{
    KIVO_ASSERT(!pMessage->name().empty());
    insertNamed(_messages, pMessage, "message");
}

void Definitions::addPortType(Kivo::AutoPtr<PortType> pPortType)
{
    KIVO_ASSERT(!pPortType->name().empty());
    insertNamed(_portTypes, pPortType, "portType");
}

void Definitions::addBinding(Kivo::AutoPtr<Binding> pBinding)
{
    KIVO_ASSERT(!pBinding->name().empty());
    insertNamed(_bindings, pBinding, "binding");
}

void Definitions::addService(Kivo::AutoPtr<Service> pService)
{
    KIVO_ASSERT(!pService->name().empty());
    insertNamed(_services, pService, "service");
}

void Definitions::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
