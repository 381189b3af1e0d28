#ifndef KIVO_UTIL_SUBSYSTEM_H
#define KIVO_UTIL_SUBSYSTEM_H

#include "kivo/refcountedobject.h"

namespace Kivo
{
namespace Util
{

class Application;
class OptionSet;

// A unit of start-up and shut-down work that an application initialises
// after its own set-up and uninitialises, in reverse order, when it ends.
// The application holds a counted reference to each registered subsystem.
class Subsystem : public Kivo::RefCountedObject
{
public:
    // Names the subsystem in log messages.
    virtual const char* name() const = 0;
    virtual void initialize(Application& app) = 0;
    virtual void uninitialize() = 0;
    // Uninitialises, then initialises again.
    virtual void reinitialize(Application& app);
    // Lets the subsystem declare its command-line options; none by default.
    virtual void defineOptions(OptionSet& options);

protected:
    Subsystem() = default;
    ~Subsystem() override;
};

} // namespace Util
} // namespace Kivo

#endif
