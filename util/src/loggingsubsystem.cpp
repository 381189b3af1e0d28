/*
 * Sets up logging when the application starts: it applies the application's configuration first,
 * then gives the application the logger named by "application.logger", or "Application" if that is
 * not set.
 */
#include "kivo/util/loggingsubsystem.h"

#include "kivo/logger.h"
#include "kivo/util/application.h"
#include "kivo/util/loggingconfigurator.h"

namespace Kivo
{
namespace Util
{

LoggingSubsystem::~LoggingSubsystem() = default;

const char* LoggingSubsystem::name() const
{
    return "Logging Subsystem";
}

void LoggingSubsystem::initialize(Application& app)
{
    LoggingConfigurator configurator;
    configurator.configure(&app.config());
    app.setLogger(Kivo::Logger::get(app.config().getString("application.logger", "Application")));
}

void LoggingSubsystem::uninitialize() {}

} // namespace Util
} // namespace Kivo
