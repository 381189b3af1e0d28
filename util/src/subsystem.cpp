/*
 * Supplies default behaviour for subsystems: reinitializing runs uninitialize() before
 * initialize(), and no options are defined.
 */
#include "kivo/util/subsystem.h"

namespace Kivo
{
namespace Util
{

Subsystem::~Subsystem() = default;

void Subsystem::reinitialize(Application& app)
{
    uninitialize();
    initialize(app);
}

void Subsystem::defineOptions(OptionSet&) {}

} // namespace Util
} // namespace Kivo
