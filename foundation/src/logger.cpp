/*
 * Keeps named loggers in one process-wide map and passes messages that meet a logger's level on to
 * its channel. A logger is made on first request and copies channel and level from its nearest
 * existing ancestor in the dotted name, or from the root. After that it stands alone: later
 * changes reach it directly or through the static setters that take a branch name. The map mutex
 * guards lookup and creation, while each logger's own mutex guards just its channel pointer, so
 * writing a message does not need the map.
 */
#include "kivo/logger.h"

#include "kivo/loggingregistry.h"
#include "kivo/numberformatter.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{

const std::string Logger::ROOT;
// Null until add() makes the first entry, and null again after shutdown(), so code that uses it
// tests it first. Access it only with _mapMtx held.
Logger::LoggerMap* Logger::_pLoggerMap = nullptr;
Mutex Logger::_mapMtx;

namespace
{

// Releases every logger at program exit; defined after the map's mutex so it
// is destroyed before it.
struct AutoLoggerShutdown
{
    ~AutoLoggerShutdown()
    {
        // Destructors are noexcept by default, so an exception leaving this one would terminate
        // the program.
        try
        {
            Logger::shutdown();
        }
        catch (...)
        {
            // At exit the error handler may be gone already: nobody is left to tell.
        }
    }
};

AutoLoggerShutdown autoShutdown;

// The index is the numeric level, so the order must agree with Message::Priority: "warning" is 4
// and "trace" is 8.
const char* const LEVEL_NAMES[] = {"none",   "fatal",       "critical", "error", "warning",
                                   "notice", "information", "debug",    "trace"};

} // namespace

// The true makes the pointer take a reference of its own, so the caller keeps the one it holds.
Logger::Logger(const std::string& name, Channel* pChannel, int level)
    : _name(name), _pChannel(pChannel, true), _level(level)
{
}

Logger::~Logger() = default;

void Logger::setChannel(Channel* pChannel)
{
    Channel::Ptr pNew(pChannel, true);
    FastMutex::ScopedLock lock(_channelMutex);
    _pChannel.swap(pNew);
    // The old channel is released when pNew leaves the scope, after the
    // lock, so a channel's destructor never runs under it.
}

Channel* Logger::getChannel() const
{
    // The lock covers the read alone. The raw pointer returned carries no reference, so use
    // channel() where another thread may replace the channel meanwhile.
    FastMutex::ScopedLock lock(_channelMutex);
    return const_cast<Channel*>(_pChannel.get());
}

Channel::Ptr Logger::channel() const
{
    FastMutex::ScopedLock lock(_channelMutex);
    return _pChannel;
}

void Logger::setLevel(int level)
{
    // Relaxed order is enough because no other data is published through the level; a thread may
    // use the old level for a moment longer.
    _level.store(level, std::memory_order_relaxed);
}

void Logger::setLevel(const std::string& level)
{
    setLevel(parseLevel(level));
}

void Logger::setProperty(const std::string& name, const std::string& value)
{
    // An unregistered name throws before setChannel runs, so the old channel stays. The temporary
    // pointer lives until the call ends, by which time setChannel has taken its own reference.
    if (name == "channel")
        setChannel(LoggingRegistry::defaultRegistry().channelForName(value).get());
    else if (name == "level")
        setLevel(value);
    else
        Channel::setProperty(name, value);
}

void Logger::log(const Message& msg)
{
    // Higher numbers are less severe: level 4 lets priorities 1 to 4 through and drops 5 and
    // above.
    if (getLevel() >= msg.getPriority())
    {
        // A counted reference keeps the channel alive even when another
        // thread replaces it while this message is being written.
        Channel::Ptr pChannel = channel();
        if (pChannel)
            pChannel->log(msg);
    }
}

void Logger::log(const Exception& exc)
{
    error(exc.displayText());
}

void Logger::log(const Exception& exc, const char* file, int line)
{
    error(exc.displayText(), file, line);
}

void Logger::log(const std::string& text, Message::Priority prio)
{
    logText(text, prio, nullptr, 0);
}

void Logger::log(const std::string& text, Message::Priority prio, const char* file, int line)
{
    logText(text, prio, file, line);
}

void Logger::logText(const std::string& text, Message::Priority prio, const char* file, int line)
{
    // The level is tested before the Message is built, so a suppressed text costs little more than
    // the comparison.
    if (getLevel() >= prio)
    {
        Channel::Ptr pChannel = channel();
        if (pChannel)
            pChannel->log(Message(_name, text, prio, file, line));
    }
}

void Logger::dump(const std::string& msg, const void* buffer, std::size_t length, Message::Priority prio)
{
    if (getLevel() >= prio)
    {
        Channel::Ptr pChannel = channel();
        if (pChannel)
        {
            std::string text(msg);
            formatDump(text, buffer, length);
            pChannel->log(Message(_name, text, prio));
        }
    }
}

std::string Logger::format(const std::string& fmt, const std::string& arg0)
{
    std::string args[] = {arg0};
    return format(fmt, 1, args);
}

std::string Logger::format(const std::string& fmt, const std::string& arg0, const std::string& arg1)
{
    std::string args[] = {arg0, arg1};
    return format(fmt, 2, args);
}

std::string Logger::format(const std::string& fmt, const std::string& arg0, const std::string& arg1,
                           const std::string& arg2)
{
    std::string args[] = {arg0, arg1, arg2};
    return format(fmt, 3, args);
}

std::string Logger::format(const std::string& fmt, const std::string& arg0, const std::string& arg1,
                           const std::string& arg2, const std::string& arg3)
{
    std::string args[] = {arg0, arg1, arg2, arg3};
    return format(fmt, 4, args);
}

// Replaces $0 to $9 by the arguments and $$ by one dollar sign. "$0 of $1 costs $$5" with "3" and
// "7" gives "3 of 7 costs $5". Only one digit is read, so "$10" is argument 1 followed by "0".
// Inserted text is not scanned again.
std::string Logger::format(const std::string& fmt, int argc, const std::string argv[])
{
    std::string result;
    result.reserve(fmt.size());
    for (std::string::const_iterator it = fmt.begin(); it != fmt.end(); ++it)
    {
        if (*it != '$')
        {
            result += *it;
            continue;
        }
        ++it;
        if (it == fmt.end())
        {
            // A lone "$" at the end is kept as written.
            result += '$';
            break;
        }
        if (*it == '$')
        {
            result += '$';
        }
        else if (*it >= '0' && *it <= '9')
        {
            int index = *it - '0';
            // A placeholder without an argument vanishes from the result.
            if (index < argc)
                result += argv[index];
        }
        else
        {
            result += '$';
            result += *it;
        }
    }
    return result;
}

void Logger::formatDump(std::string& message, const void* buffer, std::size_t length)
{
    const int BYTES_PER_LINE = 16;
    // An estimate that saves reallocations: a full line of 16 bytes takes 73 characters with its
    // line break, and 96 are reserved for it.
    message.reserve(message.size() + length * 6);
    if (!message.empty())
        message.append("\n");
    const unsigned char* base = static_cast<const unsigned char*>(buffer);
    std::size_t addr = 0;
    while (addr < length)
    {
        if (addr > 0)
            message.append("\n");
        NumberFormatter::appendHex(message, static_cast<unsigned>(addr), 4);
        message.append("  ");
        int offset = 0;
        // addr stays at the start of the line here, because the text column below reads the same
        // bytes again.
        while (addr + std::size_t(offset) < length && offset < BYTES_PER_LINE)
        {
            NumberFormatter::appendHex(message, static_cast<unsigned>(base[addr + std::size_t(offset)]), 2);
            message.append(offset == 7 ? "  " : " ");
            ++offset;
        }
        if (offset < 7)
            message.append(" ");
        while (offset < BYTES_PER_LINE)
        {
            message.append("   ");
            ++offset;
        }
        message.append(" ");
        offset = 0;
        while (addr < length && offset < BYTES_PER_LINE)
        {
            // This second pass moves addr itself, which brings it to the next line's start. Bytes
            // outside 32 to 126 show as a dot, so control characters cannot break the layout.
            unsigned char c = base[addr];
            message += (c >= 32 && c < 127) ? static_cast<char>(c) : '.';
            ++addr;
            ++offset;
        }
    }
}

Logger& Logger::get(const std::string& name)
{
    // The reference returned is not counted: it holds until destroy() or shutdown() drops the
    // logger, unless a Ptr keeps it alive.
    Mutex::ScopedLock lock(_mapMtx);
    return unsafeGet(name);
}

Logger& Logger::root()
{
    Mutex::ScopedLock lock(_mapMtx);
    return unsafeGet(ROOT);
}

Logger& Logger::create(const std::string& name, Channel* pChannel, int level)
{
    Mutex::ScopedLock lock(_mapMtx);
    // Unlike get(), an existing name is an error here, and channel and level come from the caller,
    // not from an ancestor.
    if (find(name))
        throw ExistsException();
    Logger* pLogger = new Logger(name, pChannel, level);
    add(pLogger);
    return *pLogger;
}

Logger::Ptr Logger::has(const std::string& name)
{
    Mutex::ScopedLock lock(_mapMtx);
    // The reference is taken under the lock, so a concurrent destroy() cannot free the logger
    // first. The pointer is null if the name is unknown, and nothing is created.
    return Ptr(find(name), true);
}

void Logger::destroy(const std::string& name)
{
    Mutex::ScopedLock lock(_mapMtx);
    if (_pLoggerMap)
        _pLoggerMap->erase(name);
}

void Logger::shutdown()
{
    Mutex::ScopedLock lock(_mapMtx);
    delete _pLoggerMap;
    // With the pointer cleared, a later get() starts a new map.
    _pLoggerMap = nullptr;
}

void Logger::names(std::vector<std::string>& names)
{
    Mutex::ScopedLock lock(_mapMtx);
    names.clear();
    if (_pLoggerMap)
    {
        for (const auto& entry : *_pLoggerMap)
            names.push_back(entry.first);
    }
}

bool Logger::matches(const std::string& loggerName, const std::string& branch)
{
    if (branch.empty() || loggerName == branch)
        return true;
    // The dot must follow the branch directly: "net" matches "net.http" but not "network". The
    // size test comes first so that the index is in range.
    return loggerName.size() > branch.size() && loggerName.compare(0, branch.size(), branch) == 0 &&
           loggerName[branch.size()] == '.';
}

void Logger::setLevel(const std::string& name, int level)
{
    Mutex::ScopedLock lock(_mapMtx);
    if (_pLoggerMap)
    {
        for (auto& entry : *_pLoggerMap)
        {
            // Only loggers that exist now are changed; ones made later copy from their nearest
            // ancestor.
            if (matches(entry.first, name))
                entry.second->setLevel(level);
        }
    }
}

void Logger::setChannel(const std::string& name, Channel* pChannel)
{
    Mutex::ScopedLock lock(_mapMtx);
    if (_pLoggerMap)
    {
        for (auto& entry : *_pLoggerMap)
        {
            if (matches(entry.first, name))
                entry.second->setChannel(pChannel);
        }
    }
}

void Logger::setProperty(const std::string& loggerName, const std::string& propertyName,
                         const std::string& value)
{
    Mutex::ScopedLock lock(_mapMtx);
    if (_pLoggerMap)
    {
        for (auto& entry : *_pLoggerMap)
        {
            if (matches(entry.first, loggerName))
                entry.second->setProperty(propertyName, value);
        }
    }
}

int Logger::parseLevel(const std::string& level)
{
    for (int i = 0; i <= Message::PRIORITY_TRACE; ++i)
    {
        // Case is ignored, but digits are not accepted: "4" throws.
        if (icompare(level, LEVEL_NAMES[i]) == 0)
            return i;
    }
    throw InvalidArgumentException("Not a valid log level", level);
}

Logger& Logger::unsafeGet(const std::string& name)
{
    // The caller must hold _mapMtx, since this method and its helpers take no lock.
    Logger* pLogger = find(name);
    if (!pLogger)
    {
        if (name == ROOT)
        {
            // Until a channel is set, the root drops what it is given, and loggers made from it
            // start without a channel too.
            pLogger = new Logger(name, nullptr, Message::PRIORITY_INFORMATION);
        }
        else
        {
            Logger& par = parent(name);
            pLogger = new Logger(name, par.getChannel(), par.getLevel());
        }
        add(pLogger);
    }
    return *pLogger;
}

Logger* Logger::find(const std::string& name)
{
    if (_pLoggerMap)
    {
        LoggerMap::iterator it = _pLoggerMap->find(name);
        if (it != _pLoggerMap->end())
            return it->second.get();
    }
    return nullptr;
}

Logger& Logger::parent(const std::string& name)
{
    // Cuts one part off the end at a time: for "a.b.c" it tries "a.b", then "a", then the root.
    // Missing levels in between are not created.
    std::string::size_type pos = name.rfind('.');
    while (pos != std::string::npos)
    {
        std::string pname = name.substr(0, pos);
        if (Logger* pParent = find(pname))
            return *pParent;
        pos = pname.rfind('.');
    }
    return unsafeGet(ROOT);
}

void Logger::add(Logger* pLogger)
{
    if (!_pLoggerMap)
        _pLoggerMap = new LoggerMap;
    // The map adopts the creator's reference.
    _pLoggerMap->insert(LoggerMap::value_type(pLogger->name(), Ptr(pLogger)));
}

} // namespace Kivo
