#ifndef KIVO_UPNP_SOAP_TESTS_SWITCHPOWER_H
#define KIVO_UPNP_SOAP_TESTS_SWITCHPOWER_H

// A hand-written switch power service with what the code generator would
// make for it: interface, proxy, proxy factory, remote object, skeleton and
// method handlers speaking UPnP control envelopes.

#include "kivo/atomiccounter.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/proxyfactory.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/skeleton.h"

#include <functional>
#include <string>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{
namespace Test
{

class SwitchPower : public virtual Kivo::RefCountedObject
{
public:
    static const std::string TYPE_ID;
    static const std::string SERVICE_TYPE;

    virtual void setTarget(bool value) = 0;
    virtual bool getStatus() = 0;
    // Fails with the UPnP error code given.
    virtual void fail(Kivo::Int32 code) = 0;
};

class SwitchPowerRemoteObject : public SwitchPower, public Kivo::Drovik::RemoteObject
{
public:
    explicit SwitchPowerRemoteObject(const std::string& oid) : Kivo::Drovik::RemoteObject(oid) {}

    const std::string& drovik__typeId() const override { return TYPE_ID; }
    void setTarget(bool value) override;
    bool getStatus() override;
    void fail(Kivo::Int32 code) override;

    Kivo::AtomicCounter calls;

private:
    bool _status = false;
};

class SwitchPowerProxy : public SwitchPower, public Kivo::Drovik::Proxy
{
public:
    explicit SwitchPowerProxy(const std::string& oid) : Kivo::Drovik::Proxy(oid) {}

    const std::string& drovik__typeId() const override { return TYPE_ID; }
    void setTarget(bool value) override;
    bool getStatus() override;
    void fail(Kivo::Int32 code) override;
    // SetTarget as a one-way message: the response is dropped.
    void setTargetOneWay(bool value);

private:
    void call(const std::string& action, const std::function<void(Kivo::Drovik::Serializer&)>& writeArgs,
              const std::function<void(Kivo::Drovik::Deserializer&)>& readResult);
};

class SwitchPowerProxyFactory : public Kivo::Drovik::ProxyFactory
{
public:
    Kivo::Drovik::Proxy* createProxy(const std::string& oid) const override
    {
        return new SwitchPowerProxy(oid);
    }
};

// Reads the arguments and calls the object through op, which returns the
// writer of the response arguments; a failure becomes a fault.
class SwitchPowerMethodHandler : public Kivo::Drovik::MethodHandler
{
public:
    using ResultWriter = std::function<void(Kivo::Drovik::Serializer&)>;
    using Operation = std::function<ResultWriter(SwitchPower&, Kivo::Drovik::Deserializer&)>;

    SwitchPowerMethodHandler(const std::string& action, Operation op) : _action(action), _op(op) {}

    void invoke(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

private:
    std::string _action;
    Operation _op;
};

class SwitchPowerSkeleton : public Kivo::Drovik::Skeleton
{
public:
    SwitchPowerSkeleton();
};

} // namespace Test
} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
