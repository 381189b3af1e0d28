/*
 * Sends log records as datagrams to a Unix socket. The constructor turns the source name into a
 * tag once and opens a socket that stays unconnected; report() addresses each datagram by path, so
 * a restarted log daemon is reached again without reopening.
 */
#include "eventlog_posix.h"

#include "kivo/exception.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace Kivo {

namespace {

// The "user" facility of the syslog protocol, shifted into place.
const int FACILITY_USER = 1 << 3;
const std::size_t MAX_TAG = 48;

} // namespace

EventLogImpl::EventLogImpl(const std::string& source, const std::string& socketPath)
    : _tag(sanitize(source)), _path(socketPath), _fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    if (_fd < 0)
        throw SystemException("cannot register event source");
}

EventLogImpl::~EventLogImpl()
{
    ::close(_fd);
}

void EventLogImpl::report(int severity, const std::string& text)
{
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the memset has already provided. A
    // longer path drops the record silently.
    if (_path.size() >= sizeof(addr.sun_path))
        return;
    std::memcpy(addr.sun_path, _path.c_str(), _path.size());

    std::string record("<");
    // Severity 3 gives 8 | 3 = 11, so the record starts with "<11>". The OR acts as a sum only
    // while the severity stays within 0 to 7.
    record += std::to_string(FACILITY_USER | severity);
    record += ">";
    record += _tag;
    record += "[";
    record += std::to_string(::getpid());
    record += "]: ";
    record += text;
    // The result is not examined: a lost record is no error of the caller.
    (void)::sendto(_fd, record.data(), record.size(), MSG_NOSIGNAL, reinterpret_cast<struct sockaddr*>(&addr),
                   sizeof(addr));
}

std::string EventLogImpl::sanitize(const std::string& source)
{
    std::string tag;
    for (char c : source)
    {
        if (tag.size() == MAX_TAG)
            break;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        tag += plain ? c : '_';
    }
    // Replaced characters still count, so the tag is empty only for an empty source.
    return tag.empty() ? std::string("kivo") : tag;
}

} // namespace Kivo
