#ifndef KIVO_UTIL_LOGGINGSUBSYSTEM_H
#define KIVO_UTIL_LOGGINGSUBSYSTEM_H

#include "kivo/util/subsystem.h"

namespace Kivo
{
namespace Util
{

// The subsystem every application registers first: it configures logging
// from the application's whole configuration ("logging.*", see
// LoggingConfigurator) and makes the logger named by "application.logger"
// (default "Application") the application's logger.
class LoggingSubsystem : public Subsystem
{
public:
    LoggingSubsystem() = default;

    const char* name() const override;
    void initialize(Application& app) override;
    // Leaves loggers, channels and registrations as they are.
    void uninitialize() override;

protected:
    ~LoggingSubsystem() override;
};

} // namespace Util
} // namespace Kivo

#endif
