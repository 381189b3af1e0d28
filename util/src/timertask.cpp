#include "kivo/util/timertask.h"

namespace Kivo
{
namespace Util
{

TimerTask::TimerTask() : _lastExecution(0), _isCancelled(false) {}

TimerTask::~TimerTask() = default;

} // namespace Util
} // namespace Kivo
