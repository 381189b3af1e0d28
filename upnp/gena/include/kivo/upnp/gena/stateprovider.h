#ifndef KIVO_UPNP_GENA_STATEPROVIDER_H
#define KIVO_UPNP_GENA_STATEPROVIDER_H

#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// Supplies the current values of a service's evented state variables for
// the initial event every new subscriber receives.
class StateProvider
{
public:
    StateProvider() = default;
    StateProvider(const StateProvider&) {}
    StateProvider& operator=(const StateProvider&) { return *this; }

    // (variable name, value text) pairs in the order of the initial event.
    virtual std::vector<std::pair<std::string, std::string>> provideState() = 0;

protected:
    virtual ~StateProvider() = default;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
