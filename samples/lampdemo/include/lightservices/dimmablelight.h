#ifndef LAMPDEMO_LIGHTSERVICES_DIMMABLELIGHT_H
#define LAMPDEMO_LIGHTSERVICES_DIMMABLELIGHT_H

#include "kivo/logger.h"
#include "kivo/types.h"

#include <atomic>

namespace LightServices
{

// The simulated lamp: on or off, and a level from 0 to 100 percent. It only
// logs its changes. Each value is read and written atomically, so the
// services and the status page may use it from any thread.
class DimmableLight
{
public:
    DimmableLight();

    void on();
    void off();
    bool status() const { return _status; }
    void setLevel(Kivo::UInt8 level);
    Kivo::UInt8 level() const { return _level; }

private:
    std::atomic<bool> _status;
    std::atomic<Kivo::UInt8> _level;
    Kivo::Logger& _logger;
};

} // namespace LightServices

#endif
