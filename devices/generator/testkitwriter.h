#ifndef KIVO_DEVICES_TESTKITWRITER_H
#define KIVO_DEVICES_TESTKITWRITER_H

#include "servicedescription.h"

#include <map>
#include <string>

namespace Kivo
{
namespace Devices
{

// Writes the test kit of one service: a recording implementation of its
// service class and the functions through which a test drives the
// service's skeleton, event dispatcher and proxy by action and variable
// name (see kivo/testsupport/servicekit.h). Test builds compile it into
// their test program, where it registers itself.
class TestKitWriter
{
public:
    explicit TestKitWriter(const ServiceDescription& service);

    // The file by path relative to the output directory:
    // testkit/<service>testkit.cpp.
    std::map<std::string, std::string> files() const;

private:
    std::string recorder() const;
    std::string fire() const;
    std::string call() const;
    std::string registration() const;

    const ServiceDescription& _service;
    // The service's classes, qualified: "RUdOV::RouterDevice::WANIPConnection".
    const std::string _qualified;
};

} // namespace Devices
} // namespace Kivo

#endif
