#ifndef KIVO_UTIL_LOGGINGCONFIGURATOR_H
#define KIVO_UTIL_LOGGINGCONFIGURATOR_H

#include "kivo/autoptr.h"
#include "kivo/channel.h"
#include "kivo/formatter.h"
#include "kivo/util/abstractconfiguration.h"

namespace Kivo
{
namespace Util
{

// Builds the process's logging set-up from a configuration:
//   logging.formatters.<name>.class = PatternFormatter     (+ properties)
//   logging.channels.<name>.class = ConsoleChannel         (+ properties;
//       "pattern", "formatter" or an inline "formatter.class" wrap the
//       channel in a formatting channel)
//   logging.loggers.<id>.name = a.b                        (empty: the root)
//   logging.loggers.<id>.channel = <name>, or an inline "channel.class"
//   logging.loggers.<id>.level = debug
// Formatters and channels are registered under their names in the default
// logging registry; all formatters exist before the first channel is built
// and all channels before the first channel property is set. Loggers are
// configured in ascending order of name, so a parent's settings reach its
// existing children before the children's own settings apply.
class LoggingConfigurator
{
public:
    LoggingConfigurator() = default;
    ~LoggingConfigurator() = default;

    LoggingConfigurator(const LoggingConfigurator&) = delete;
    LoggingConfigurator& operator=(const LoggingConfigurator&) = delete;

    // Reads the three branches; the first failure leaves with its exception,
    // and what was set up before stays in effect.
    void configure(AbstractConfiguration* pConfig);

private:
    void configureFormatters(const AbstractConfiguration& config);
    void configureChannels(const AbstractConfiguration& config);
    void configureLoggers(const AbstractConfiguration& config);
    AutoPtr<Kivo::Formatter> createFormatter(const AbstractConfiguration& definition);
    AutoPtr<Kivo::Channel> createChannel(const AbstractConfiguration& definition);
    void configureChannel(Kivo::Channel& channel, const AbstractConfiguration& definition);
    void configureLogger(const AbstractConfiguration& definition);
};

} // namespace Util
} // namespace Kivo

#endif
