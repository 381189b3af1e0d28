/*
 * Holds the process-wide list of service kits and records calls made on a service: a RecordedCall
 * journals its action and copies the prepared answers, and run() then triggers the configured
 * failure.
 */
#include "kivo/testsupport/servicekit.h"

#include <stdexcept>

namespace Kivo
{
namespace Test
{

RecordedCall::RecordedCall(ServiceRecorder& recorder, const std::string& action)
    : arguments(recorder.journal), answers(_reads), _recorder(recorder)
{
    recorder.journal.note("call " + action);
    answers.values = recorder.answers;
}

void RecordedCall::run()
{
    if (_recorder.failure)
        _recorder.failure();
}

namespace
{

// Built on first use, so add() also works during static initialisation, whatever the order of
// source files.
std::vector<ServiceKit>& kits()
{
    static std::vector<ServiceKit> registered;
    return registered;
}

} // namespace

bool ServiceKit::add(const ServiceKit& kit)
{
    kits().push_back(kit);
    return true;
}

const std::vector<ServiceKit>& ServiceKit::all()
{
    return kits();
}

const ServiceKit& ServiceKit::find(const std::string& typeId)
{
    for (const auto& kit : kits())
    {
        if (kit.typeId == typeId)
            return kit;
    }
    throw std::out_of_range("no service kit for " + typeId);
}

} // namespace Test
} // namespace Kivo
