// Every action and every evented variable of the gateway services, driven
// through their test kits from the service descriptions: the skeleton reads
// the in-arguments in order, hands them to the service object and writes
// its out-arguments in order; the proxy does the same from the other end;
// each variable's change goes out as one message that carries only itself.

#include "servicedescription.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/recordingtransport.h"
#include "kivo/testsupport/servicekit.h"
#include "kivo/timestamp.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>

using Kivo::AutoPtr;
using Kivo::Devices::Action;
using Kivo::Devices::Argument;
using Kivo::Devices::ServiceDescription;
using Kivo::Test::Journal;
using Kivo::Test::ServiceKit;
using Lines = std::vector<std::string>;
using Values = std::map<std::string, std::string>;

namespace
{

// The id handed to the kits for their objects and proxies. It comes back in the proxy's URI and in
// the head of the expected requests and events.
const std::string OBJECT = "gw1";

// The left side is taken by value, so a chain of + grows a copy and the lists passed in, such as
// in.written, stay as they were for later comparisons.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ServiceDescription> descriptions()
{
    std::vector<std::string> paths;
    // closedir is the deleter, so the directory is closed also when load throws further down. If
    // it cannot be opened the handle is null, the deleter does not run, the loop is skipped and
    // the result is an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(ROUTERDEVICE_SERVICE_DIR), ::closedir);
    for (dirent* entry = directory ? ::readdir(directory.get()) : nullptr; entry;
         entry = ::readdir(directory.get()))
    {
        const std::string name = entry->d_name;
        // The length is tested first because size() - 4 would wrap around for shorter names. This
        // also passes over ".", ".." and a file called just ".xml".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            paths.push_back(std::string(ROUTERDEVICE_SERVICE_DIR) + "/" + name);
    }
    // readdir promises no order; sorting the paths makes the tests visit the services in the same
    // order from run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<ServiceDescription> services;
    for (const auto& path : paths)
        services.push_back(ServiceDescription::load(path, "RUdOV::RouterDevice"));
    return services;
}

// The recording serializer's tag of a value type.
std::string tag(const Kivo::Devices::ValueType& type)
{
    // at() throws std::out_of_range for a type that is not listed, so a description using a new
    // type fails here. valueFor would take that type for a string, so both need extending
    // together.
    static const Values TAGS = {{"string", "string"}, {"boolean", "bool"}, {"ui2", "ui2"}, {"ui4", "ui4"}};
    return TAGS.at(type.upnpName);
}

// A value for the n-th argument of a message, different from its
// neighbours'; the numbers sit at the top of their range, so a narrowed or
// signed value shows.
std::string valueFor(const Kivo::Devices::ValueType& type, const std::string& name, std::size_t n)
{
    // For arguments of type string, ui2, boolean and ui4 numbered from 0, the values are "",
    // 65534, "true" and 4294967292. Neighbouring booleans alternate, so two swapped flags show.
    if (type.upnpName == "boolean")
        return n % 2 ? "false" : "true";
    if (type.upnpName == "ui2")
        return std::to_string(65535 - n);
    if (type.upnpName == "ui4")
        return std::to_string(4294967295u - n);
    // Position 0 gives the empty string, so an empty value is carried too. Later strings name
    // their argument and position, which shows at once where a misplaced value came from.
    return n == 0 ? "" : name + " #" + std::to_string(n);
}

// One argument list in three views: values feeds a scripted end by name, while written and read
// are the lines expected in a journal. The map loses the order of the arguments, so it is the two
// line lists that check it.
struct Message
{
    Values values;
    // "<name> <tag> <value>", as the recording serializer notes them.
    Lines written;
    // "read <name> <tag>", as the scripted deserializer notes them.
    Lines read;
};

// Numbers the arguments from first on. Callers pass the count of in-arguments for the
// out-arguments: after three in-arguments the first out-argument gets n = 3, so a ui2 is 65532 and
// differs from the in-arguments' numbers.
Message message(const std::vector<Argument>& arguments, std::size_t first)
{
    Message m;
    std::size_t n = first;
    for (const auto& argument : arguments)
    {
        const std::string value = valueFor(*argument.pType, argument.name, n++);
        m.values[argument.name] = value;
        m.written.push_back(argument.name + " " + tag(*argument.pType) + " " + value);
        m.read.push_back("read " + argument.name + " " + tag(*argument.pType));
    }
    return m;
}

// The begin and end lines that the recording classes put around a message body; type is "request",
// "reply" or "event".
Lines framed(const std::string& name, const std::string& type, const std::string& ns, const Lines& body)
{
    return Lines{"begin " + name + " " + type + " " + ns} + body +
           Lines{"end " + name + " " + type + " " + ns};
}

// Registers a "recording" transport that notes into journal. The factory manager is shared by the
// whole process while GoogleTest builds a new fixture for each test, so the destructor must take
// the factory out again before journal is destroyed.
class AllServices : public ::testing::Test
{
protected:
    AllServices()
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
    }
    ~AllServices() override
    {
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
    }

    Journal journal;
    const std::vector<ServiceDescription> services = descriptions();
};

TEST_F(AllServices, EveryServiceHasItsKit)
{
    // With an empty list the loops of the other tests would run no checks, so a wrong or
    // unreadable directory has to show here.
    ASSERT_FALSE(services.empty());
    for (const auto& service : services)
    {
        const ServiceKit& kit = ServiceKit::find(service.name);
        EXPECT_EQ(service.serviceType, kit.serviceType);
        // A service without events has an empty makeDispatcher. The event test relies on this
        // pairing, as it calls makeDispatcher for each variable without testing it first.
        EXPECT_EQ(service.hasEvents(), static_cast<bool>(kit.makeDispatcher)) << service.name;
    }
}

TEST_F(AllServices, SkeletonsCarryEveryActionToTheServiceObjectAndBack)
{
    for (const auto& service : services)
    {
        const ServiceKit& kit = ServiceKit::find(service.name);
        const std::string& ns = service.serviceType;
        for (const Action& action : service.actions)
        {
            SCOPED_TRACE(service.name + " " + action.name);
            const Message in = message(action.in, 0);
            const Message out = message(action.out, action.in.size());
            Kivo::Test::RecordedService recorded = kit.makeRecorded(OBJECT);
            // The recorder answers the call with these values, so the reply lines checked below
            // show what the skeleton passed on from the service object.
            recorded.pRecorder->answers = out.values;
            // The transport's lines go into a journal of their own, apart from the recorder's, so
            // the wire side and the call side can be compared separately.
            Journal exchange;
            Kivo::Test::RecordingServerTransport transport(exchange);
            transport.request.messageName = action.name;
            transport.request.values = in.values;
            kit.makeSkeleton()->invoke(transport, recorded.pObject);

            // The in-arguments are read up to the end of the request before the reply is started,
            // and the out-arguments are written inside the reply's frame.
            EXPECT_EQ(Lines{"beginRequest"} + framed(action.name, "request", ns, in.read) +
                          Lines{"sendReply reply"} + framed(action.replyName(), "reply", ns, out.written) +
                          Lines{"endRequest"},
                      exchange.lines());
            // The recorder notes the arguments it was called with in the serializer's notation, so
            // in.written serves here although the skeleton read these values.
            EXPECT_EQ(Lines{"call " + action.name} + in.written, recorded.pRecorder->journal.lines());
        }
    }
}

TEST_F(AllServices, ProxiesSendEveryActionAndReadItsReply)
{
    for (const auto& service : services)
    {
        const ServiceKit& kit = ServiceKit::find(service.name);
        const std::string& ns = service.serviceType;
        const std::string uri = "recording://gw:1/recording/" + service.name + "/" + OBJECT;
        for (const Action& action : service.actions)
        {
            SCOPED_TRACE(service.name + " " + action.name);
            const Message in = message(action.in, 0);
            const Message out = message(action.out, action.in.size());
            AutoPtr<Kivo::Drovik::Proxy> pProxy = kit.makeProxy(OBJECT);
            pProxy->drovik__connect("recording", uri);
            // The cast holds because the proxy was connected through the fixture's "recording"
            // factory. It has to come after the connect, which gives the proxy its transport.
            auto& transport = static_cast<Kivo::Test::RecordingTransport&>(pProxy->drovik__transport());
            transport.reply.messageName = action.replyName();
            transport.reply.values = out.values;
            // Reading the scripted in-arguments is noted here and not compared; results takes the
            // out-arguments that the call hands back.
            Journal scratch;
            Journal results;
            Kivo::Test::ScriptedDeserializer arguments(scratch);
            arguments.values = in.values;
            Kivo::Test::RecordingSerializer answers(results);
            // The actions of one service share one URI, so lines of the action before would
            // otherwise be picked up by linesOf below.
            journal.clear();
            kit.call(*pProxy, action.name, arguments, answers);

            const std::string head = OBJECT + " " + service.name + " " + action.name + " request";
            // linesOf selects the lines that start with the given prefix and returns them without
            // it.
            EXPECT_EQ(Lines{"beginRequest " + head + " " + ns} +
                          framed(action.name, "request", ns, in.written) + Lines{"sendRequest " + head} +
                          framed(action.replyName(), "reply", ns, out.read) + Lines{"endRequest"},
                      journal.linesOf(uri + ": "));
            EXPECT_EQ(out.written, results.lines());
        }
    }
}

TEST_F(AllServices, EachVariableSendsOneMessageCarryingOnlyItself)
{
    for (const auto& service : services)
    {
        const ServiceKit& kit = ServiceKit::find(service.name);
        for (const auto& variable : service.variables)
        {
            SCOPED_TRACE(service.name + " " + variable.name);
            Kivo::Test::RecordedService recorded = kit.makeRecorded(OBJECT);
            AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher =
                kit.makeDispatcher(*recorded.pObject, "recording");
            pDispatcher->subscribe("sub", "cp", Kivo::Timestamp(0));
            // Position 1 keeps a string from being empty: a boolean becomes "false", a ui2 65534
            // and a string its name followed by " #1".
            const std::string value = valueFor(*variable.pType, variable.name, 1);
            Journal scratch;
            Kivo::Test::ScriptedDeserializer script(scratch);
            script.values = {{"value", value}};
            // Clearing after the subscription leaves just the lines caused by firing the variable.
            journal.clear();
            recorded.fire(variable.name, script);

            const std::string head = OBJECT + " " + service.name + " " + variable.name + " event";
            // The dispatcher is new for each variable, so "connect cp" is expected each time. The
            // message is named after the variable, but its single parameter is called "value".
            const Lines expected = Lines{"connect cp", "beginMessage " + head} +
                                   framed(variable.name, "event", service.serviceType,
                                          Lines{"value " + tag(*variable.pType) + " " + value}) +
                                   Lines{"sendMessage " + head};
            EXPECT_EQ(expected, journal.linesOf("cp: "));
        }
    }
}

TEST_F(AllServices, ActionsOfAnotherServiceGetTheSkeletonsFault)
{
    // The PPP connection's own actions sent to an IP connection.
    std::set<std::string> ipActions;
    // Both lists are gathered before any comparison, so the outcome does not depend on which of
    // the two services comes first.
    std::vector<Action> pppActions;
    for (const auto& service : services)
    {
        for (const auto& action : service.actions)
        {
            if (service.name == "WANIPConnection")
                ipActions.insert(action.name);
            else if (service.name == "WANPPPConnection")
                pppActions.push_back(action);
        }
    }
    const ServiceKit& kit = ServiceKit::find("WANIPConnection");
    // Counts the actions really tried; if the two services had the same actions, the loop would
    // check nothing and the last line would fail.
    std::size_t pppOnly = 0;
    for (const auto& action : pppActions)
    {
        if (ipActions.count(action.name))
            continue;
        ++pppOnly;
        SCOPED_TRACE(action.name);
        Kivo::Test::RecordedService recorded = kit.makeRecorded(OBJECT);
        Journal exchange;
        Kivo::Test::RecordingServerTransport transport(exchange);
        transport.request.messageName = action.name;
        // The arguments are filled in properly, so the fault comes from the unknown action and not
        // from a missing value.
        transport.request.values = message(action.in, 0).values;
        EXPECT_NO_THROW(kit.makeSkeleton()->invoke(transport, recorded.pObject));
        const Lines lines = exchange.lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ("sendReply fault", lines[lines.size() - 3]);
        // rfind with position 0 can match at the start alone, so this is a prefix test; the rest
        // of the fault's text is left open.
        EXPECT_EQ(0u, lines[lines.size() - 2].rfind("fault " + action.name + " ", 0))
            << lines[lines.size() - 2];
        // The service object must not have been called at all.
        EXPECT_TRUE(recorded.pRecorder->journal.lines().empty());
    }
    EXPECT_NE(0u, pppOnly);
}

} // namespace
