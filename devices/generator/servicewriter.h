#ifndef KIVO_DEVICES_SERVICEWRITER_H
#define KIVO_DEVICES_SERVICEWRITER_H

#include "servicedescription.h"

#include <map>
#include <string>

namespace Kivo
{
namespace Devices
{

// Writes the C++ class family of one service. Every file is a pure
// function of the description, so the output is reproducible.
class ServiceWriter
{
public:
    explicit ServiceWriter(const ServiceDescription& service);

    // Generated files by path relative to the output directory:
    // include/<namespace dirs>/<service>{,server,client}.h and
    // src/<service>{,server,client}.cpp.
    std::map<std::string, std::string> files() const;

private:
    std::string commonHeader() const;
    std::string commonSource() const;
    std::string serverHeader() const;
    std::string serverSource() const;
    std::string clientHeader() const;
    std::string clientSource() const;

    std::string remoteObjectSource() const;
    std::string methodHandlerSource(const Action& action) const;
    std::string eventDispatcherSource() const;
    std::string serverHelperSource() const;
    std::string proxyMethodSource(const Action& action) const;
    std::string eventHandlerSource(const StateVariable& variable) const;

    // "<guard>", banner, includes and the namespace opening.
    std::string head(const std::string& file, bool header, const std::vector<std::string>& includes) const;
    std::string tail(const std::string& file, bool header) const;
    std::string include(const std::string& suffix) const;
    // The declarations of the interface's operations in slot order.
    std::string interfaceOperations(const std::string& indent, const std::string& trailer,
                                    bool withEnableEvents) const;
    std::string eventMembers() const;
    // Adds (op "+=") or removes ("-=") the receiver's event__ handlers on
    // the events reached through source ("_pServiceObject->").
    std::string eventHooks(const std::string& source, const std::string& receiver, const char* op,
                           bool withSender) const;

    const ServiceDescription& _service;
    const std::string _name;
    const std::string _lower;
};

// "type a, type b" for an action's parameters.
std::string parameterList(const Action& action);
// "a, b" for an action's arguments.
std::string argumentList(const Action& action);

} // namespace Devices
} // namespace Kivo

#endif
