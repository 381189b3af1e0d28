#ifndef KIVO_EVENTLOG_POSIX_H
#define KIVO_EVENTLOG_POSIX_H

#include <string>

namespace Kivo {

// The system log on Linux: records go as datagrams in the local syslog
// format ("<PRI>tag[pid]: text") to a Unix socket, normally /dev/log.
// Sending never fails loudly: a missing log daemon only means the record is
// lost, as with the platform's own event log.
class EventLogImpl
{
public:
    // Throws SystemException("cannot register event source") when no socket
    // can be made.
    EventLogImpl(const std::string& source, const std::string& socketPath);
    ~EventLogImpl();

    EventLogImpl(const EventLogImpl&) = delete;
    EventLogImpl& operator=(const EventLogImpl&) = delete;

    // severity: 0 (emergency) .. 7 (debug).
    void report(int severity, const std::string& text);

    // The source name with every character outside [A-Za-z0-9._-] replaced,
    // so the record's tag cannot be forged or broken up.
    static std::string sanitize(const std::string& source);

private:
    std::string _tag;
    std::string _path;
    int _fd;
};

} // namespace Kivo

#endif
