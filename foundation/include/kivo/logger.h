#ifndef KIVO_LOGGER_H
#define KIVO_LOGGER_H

#include "kivo/channel.h"
#include "kivo/exception.h"
#include "kivo/message.h"
#include "kivo/mutex.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Kivo {

// A named entry point of logging. Names form a hierarchy by dots below the
// root logger (empty name); a new logger takes the channel and level of its
// nearest existing ancestor. A message passes when the logger's level is at
// least its priority and goes to the logger's channel on the caller's
// thread. The level and the channel may be changed while other threads log.
class Logger : public Channel
{
public:
    using Ptr = AutoPtr<Logger>;

    const std::string& name() const { return _name; }

    // Attaches the channel (a reference of its own); null detaches.
    void setChannel(Channel* pChannel);
    // The attached channel, or null; the reference is borrowed.
    Channel* getChannel() const;

    void setLevel(int level);
    // A level name, see parseLevel().
    void setLevel(const std::string& level);
    int getLevel() const { return _level.load(std::memory_order_relaxed); }

    // "channel" (a name of the logging registry) and "level".
    void setProperty(const std::string& name, const std::string& value) override;

    void log(const Message& msg) override;
    void log(const Exception& exc);
    void log(const Exception& exc, const char* file, int line);
    void log(const std::string& text, Message::Priority prio);
    void log(const std::string& text, Message::Priority prio, const char* file, int line);

    void fatal(const std::string& msg) { log(msg, Message::PRIORITY_FATAL); }
    void fatal(const std::string& msg, const char* file, int line) { log(msg, Message::PRIORITY_FATAL, file, line); }
    void critical(const std::string& msg) { log(msg, Message::PRIORITY_CRITICAL); }
    void critical(const std::string& msg, const char* file, int line)
    {
        log(msg, Message::PRIORITY_CRITICAL, file, line);
    }
    void error(const std::string& msg) { log(msg, Message::PRIORITY_ERROR); }
    void error(const std::string& msg, const char* file, int line) { log(msg, Message::PRIORITY_ERROR, file, line); }
    void warning(const std::string& msg) { log(msg, Message::PRIORITY_WARNING); }
    void warning(const std::string& msg, const char* file, int line)
    {
        log(msg, Message::PRIORITY_WARNING, file, line);
    }
    void notice(const std::string& msg) { log(msg, Message::PRIORITY_NOTICE); }
    void notice(const std::string& msg, const char* file, int line) { log(msg, Message::PRIORITY_NOTICE, file, line); }
    void information(const std::string& msg) { log(msg, Message::PRIORITY_INFORMATION); }
    void information(const std::string& msg, const char* file, int line)
    {
        log(msg, Message::PRIORITY_INFORMATION, file, line);
    }
    void debug(const std::string& msg) { log(msg, Message::PRIORITY_DEBUG); }
    void debug(const std::string& msg, const char* file, int line) { log(msg, Message::PRIORITY_DEBUG, file, line); }
    void trace(const std::string& msg) { log(msg, Message::PRIORITY_TRACE); }
    void trace(const std::string& msg, const char* file, int line) { log(msg, Message::PRIORITY_TRACE, file, line); }

    // Logs msg followed by a hex dump of the buffer.
    void dump(const std::string& msg, const void* buffer, std::size_t length,
              Message::Priority prio = Message::PRIORITY_DEBUG);

    // Whether a message of the priority would pass; lets callers skip
    // building costly texts.
    bool is(int level) const { return getLevel() >= level; }
    bool fatal() const { return is(Message::PRIORITY_FATAL); }
    bool critical() const { return is(Message::PRIORITY_CRITICAL); }
    bool error() const { return is(Message::PRIORITY_ERROR); }
    bool warning() const { return is(Message::PRIORITY_WARNING); }
    bool notice() const { return is(Message::PRIORITY_NOTICE); }
    bool information() const { return is(Message::PRIORITY_INFORMATION); }
    bool debug() const { return is(Message::PRIORITY_DEBUG); }
    bool trace() const { return is(Message::PRIORITY_TRACE); }

    // "$0".."$9" replaced by the arguments, "$$" by "$".
    static std::string format(const std::string& fmt, const std::string& arg0);
    static std::string format(const std::string& fmt, const std::string& arg0, const std::string& arg1);
    static std::string format(const std::string& fmt, const std::string& arg0, const std::string& arg1,
                              const std::string& arg2);
    static std::string format(const std::string& fmt, const std::string& arg0, const std::string& arg1,
                              const std::string& arg2, const std::string& arg3);
    // Appends a hex dump, 16 bytes to a line, to message.
    static void formatDump(std::string& message, const void* buffer, std::size_t length);

    // The logger of the name, created (from its nearest ancestor) if needed.
    // It stays valid until destroy() or shutdown() removes it.
    static Logger& get(const std::string& name);
    static Logger& root();
    // A new logger with exactly these settings; ExistsException when taken.
    static Logger& create(const std::string& name, Channel* pChannel, int level = Message::PRIORITY_INFORMATION);
    // The logger of the name with a reference of the caller's own, or null.
    static Ptr has(const std::string& name);
    static void destroy(const std::string& name);
    static void shutdown();
    static void names(std::vector<std::string>& names);

    // Apply to the logger of the name and every logger below it ("a" and
    // "a.b", not "ab"); the empty name selects all.
    static void setLevel(const std::string& name, int level);
    static void setChannel(const std::string& name, Channel* pChannel);
    static void setProperty(const std::string& loggerName, const std::string& propertyName,
                            const std::string& value);

    // "none", "fatal", ..., "trace" (any case) to 0..8; InvalidArgumentException otherwise.
    static int parseLevel(const std::string& level);

    static const std::string ROOT;

protected:
    Logger(const std::string& name, Channel* pChannel, int level);
    ~Logger() override;

private:
    using LoggerMap = std::map<std::string, Ptr>;

    Channel::Ptr channel() const;
    void logText(const std::string& text, Message::Priority prio, const char* file, int line);
    static std::string format(const std::string& fmt, int argc, const std::string argv[]);
    static Logger& unsafeGet(const std::string& name);
    static Logger* find(const std::string& name);
    static Logger& parent(const std::string& name);
    static void add(Logger* pLogger);
    static bool matches(const std::string& loggerName, const std::string& branch);

    std::string _name;
    Channel::Ptr _pChannel;
    mutable FastMutex _channelMutex;
    std::atomic<int> _level;

    // Made on first use and freed only by shutdown(): loggers stay usable
    // from static destructors run at exit.
    static LoggerMap* _pLoggerMap;
    static Mutex _mapMtx;
};

} // namespace Kivo

#endif
