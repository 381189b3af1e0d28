#ifndef KIVO_EVENTLOGCHANNEL_H
#define KIVO_EVENTLOGCHANNEL_H

#include "kivo/channel.h"

#include <memory>
#include <string>

namespace Kivo {

class EventLogImpl;

// Writes messages to the system log under a source name (by default the
// program's file name). Each message becomes one record whose severity
// follows the message priority. Properties: "name", "host" (also
// "loghost"), "logfile", and "path", the local socket of the system log
// ("/dev/log" by default); changes take effect at the next open().
class EventLogChannel : public Channel
{
public:
    EventLogChannel();
    explicit EventLogChannel(const std::string& name);
    EventLogChannel(const std::string& name, const std::string& host);

    void open() override;
    void close() override;
    void log(const Message& msg) override;

    void setProperty(const std::string& name, const std::string& value) override;
    std::string getProperty(const std::string& name) const override;

    static const std::string PROP_NAME;
    static const std::string PROP_HOST;
    static const std::string PROP_LOGHOST;
    static const std::string PROP_LOGFILE;
    static const std::string PROP_PATH;

protected:
    ~EventLogChannel() override;

private:
    std::string _name;
    std::string _host;
    std::string _logFile;
    std::string _path;
    std::unique_ptr<EventLogImpl> _pImpl;
};

} // namespace Kivo

#endif
