/*
 * Passes log messages to the local system log through an EventLogImpl. That object is made by
 * open(), or by the first log() that finds none, from the name and path held at that moment.
 * Changing either property later has no effect until the channel is closed or opened again. Host
 * and log file are only stored and handed back; they play no part in sending.
 */
#include "kivo/eventlogchannel.h"

#include "eventlog_posix.h"
#include "kivo/stringfunctions.h"

#include <errno.h>

namespace Kivo {

const std::string EventLogChannel::PROP_NAME = "name";
const std::string EventLogChannel::PROP_HOST = "host";
const std::string EventLogChannel::PROP_LOGHOST = "loghost";
const std::string EventLogChannel::PROP_LOGFILE = "logfile";
const std::string EventLogChannel::PROP_PATH = "path";

namespace {

const char* const DEFAULT_LOGFILE = "Application";
const char* const DEFAULT_PATH = "/dev/log";

// The syslog severity of a message priority: fatal (1) is "alert" (1),
// down to debug (7); trace shares "debug".
int severityOf(int priority)
{
    if (priority < 1 || priority > 8)
        return 3; // "error", as for an unknown priority
    return priority == 8 ? 7 : priority;
}

} // namespace

// The default source is glibc's name for the running program, without its directory part.
EventLogChannel::EventLogChannel()
    : _name(program_invocation_short_name), _logFile(DEFAULT_LOGFILE), _path(DEFAULT_PATH)
{
}

EventLogChannel::EventLogChannel(const std::string& name)
    : _name(name), _logFile(DEFAULT_LOGFILE), _path(DEFAULT_PATH)
{
}

EventLogChannel::EventLogChannel(const std::string& name, const std::string& host)
    : _name(name), _host(host), _logFile(DEFAULT_LOGFILE), _path(DEFAULT_PATH)
{
}

EventLogChannel::~EventLogChannel()
{
    close();
}

void EventLogChannel::open()
{
    // The old sender goes first, so if making the new one throws, the channel is left closed and
    // the next log() tries again.
    close();
    _pImpl = std::make_unique<EventLogImpl>(_name, _path);
}

void EventLogChannel::close()
{
    _pImpl.reset();
}

void EventLogChannel::log(const Message& msg)
{
    if (!_pImpl)
        open();
    _pImpl->report(severityOf(msg.getPriority()), msg.getText());
}

void EventLogChannel::setProperty(const std::string& name, const std::string& value)
{
    // "host" and "loghost" are two names for one field, so setting either changes what both
    // return. Names not known here are left to the base class.
    if (icompare(name, PROP_NAME) == 0)
        _name = value;
    else if (icompare(name, PROP_HOST) == 0 || icompare(name, PROP_LOGHOST) == 0)
        _host = value;
    else if (icompare(name, PROP_LOGFILE) == 0)
        _logFile = value;
    else if (icompare(name, PROP_PATH) == 0)
        _path = value;
    else
        Channel::setProperty(name, value);
}

std::string EventLogChannel::getProperty(const std::string& name) const
{
    if (icompare(name, PROP_NAME) == 0)
        return _name;
    if (icompare(name, PROP_HOST) == 0 || icompare(name, PROP_LOGHOST) == 0)
        return _host;
    if (icompare(name, PROP_LOGFILE) == 0)
        return _logFile;
    if (icompare(name, PROP_PATH) == 0)
        return _path;
    return Channel::getProperty(name);
}

} // namespace Kivo
