#ifndef KIVO_TESTSUPPORT_SERVICEKIT_H
#define KIVO_TESTSUPPORT_SERVICEKIT_H

// Generic access to the generated class families of device services, so
// one table-driven test covers every action and every evented variable of
// a device library. The service generator writes, on request, one kit per
// service: a recording device implementation and the functions below.

#include "kivo/autoptr.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/sharedptr.h"
#include "kivo/testsupport/recordingserializer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// The state of a recording device implementation: each call notes
// "call <action>" and its in-arguments (as the recording serializer writes
// them) in journal, runs failure, then fills the out-arguments from
// answers (text as the scripted deserializer reads it).
class ServiceRecorder
{
public:
    virtual ~ServiceRecorder() = default;

    Journal journal;
    std::map<std::string, std::string> answers;
    std::function<void()> failure;
};

// One call as a recording implementation handles it.
class RecordedCall
{
    // Notes of the answers' reads, which the test does not look at.
    Journal _reads;

public:
    RecordedCall(ServiceRecorder& recorder, const std::string& action);

    // Where the in-arguments are written.
    RecordingSerializer arguments;
    // Runs the recorder's failure; call after the in-arguments.
    void run();
    // Where the out-arguments are read from.
    ScriptedDeserializer answers;

private:
    ServiceRecorder& _recorder;
};

// A recording service object and its remote object.
struct RecordedService
{
    Kivo::SharedPtr<ServiceRecorder> pRecorder;
    Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pObject;
    // Fires the event member of a state variable with the "value" the
    // deserializer holds; std::invalid_argument for unknown variables.
    std::function<void(const std::string& variable, Kivo::Drovik::Deserializer& value)> fire;
    // Registers the recording service object with a listener of the
    // broker through the service's server helper; returns its URI.
    std::function<std::string(const std::string& objectId, const std::string& listenerId)> registerObject;
};

// What a test needs to drive one generated service without naming its
// classes.
struct ServiceKit
{
    std::string typeId;
    std::string serviceType;
    std::function<Kivo::AutoPtr<Kivo::Drovik::Skeleton>()> makeSkeleton;
    std::function<RecordedService(const std::string& objectId)> makeRecorded;
    // Empty for a service without evented variables.
    std::function<Kivo::AutoPtr<Kivo::Drovik::EventDispatcher>(Kivo::Drovik::RemoteObject& object,
                                                               const std::string& protocol)>
        makeDispatcher;
    // The server helper's enableEvents; empty without evented variables.
    std::function<void(const std::string& uri, const std::string& protocol)> enableEvents;
    std::function<Kivo::AutoPtr<Kivo::Drovik::Proxy>(const std::string& objectId)> makeProxy;
    // Calls an action through a proxy made by makeProxy: the in-arguments
    // are read from in, the out-arguments written to out afterwards;
    // std::invalid_argument for unknown actions.
    std::function<void(Kivo::Drovik::Proxy& proxy, const std::string& action, Kivo::Drovik::Deserializer& in,
                       Kivo::Drovik::Serializer& out)>
        call;

    // Kits register themselves when their program starts.
    static bool add(const ServiceKit& kit);
    static const std::vector<ServiceKit>& all();
    // std::out_of_range for unknown type ids.
    static const ServiceKit& find(const std::string& typeId);
};

} // namespace Test
} // namespace Kivo

#endif
