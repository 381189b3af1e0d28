#include "kivo/filechannel.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/reportederrors.h"
#include "kivo/stringfunctions.h"

#include <cerrno>
#include <iostream>
#include <limits>

namespace Kivo
{

namespace
{

const std::string UTC("utc");
const char MESSAGES_DROPPED[] = "messages are dropped until it can be written again";
const std::string LOCAL("local");

// A setting of the form "<count> <unit>", as read from the start of a
// property value; whatever follows the unit is ignored.
struct Quantity
{
    Int64 count;
    std::string unit;
};

// Reads blanks, a decimal count (0 when there are no digits), blanks and a
// run of letters. A count beyond a signed 32-bit number is rejected as a
// bad value of the property.
Quantity readQuantity(const std::string& property, const std::string& value)
{
    Quantity q{0, std::string()};
    std::string::const_iterator it = value.begin();
    std::string::const_iterator end = value.end();
    while (it != end && Ascii::isSpace(*it))
        ++it;
    for (; it != end && Ascii::isDigit(*it); ++it)
    {
        q.count = q.count * 10 + (*it - '0');
        if (q.count > std::numeric_limits<int>::max())
            throw InvalidArgumentException(property, value);
    }
    while (it != end && Ascii::isSpace(*it))
        ++it;
    while (it != end && Ascii::isAlpha(*it))
        q.unit += *it++;
    return q;
}

struct SpanUnit
{
    const char* name;
    Timespan::TimeDiff length;
};

const SpanUnit SPAN_UNITS[] = {
    {"seconds", Timespan::SECONDS}, {"minutes", Timespan::MINUTES}, {"hours", Timespan::HOURS},
    {"days", Timespan::DAYS},       {"weeks", 7 * Timespan::DAYS},  {"months", 30 * Timespan::DAYS},
};

// The count times a time unit; false for an unknown unit. A span beyond 64
// bits of microseconds is rejected as a bad value of the property.
bool toSpan(const Quantity& q, const std::string& property, const std::string& value, Timespan& span)
{
    for (const SpanUnit& unit : SPAN_UNITS)
    {
        if (q.unit == unit.name)
        {
            if (q.count > std::numeric_limits<Timespan::TimeDiff>::max() / unit.length)
                throw InvalidArgumentException(property, value);
            span = Timespan(q.count * unit.length);
            return true;
        }
    }
    return false;
}

} // namespace

const std::string FileChannel::PROP_PATH("path");
const std::string FileChannel::PROP_ROTATION("rotation");
const std::string FileChannel::PROP_ARCHIVE("archive");
const std::string FileChannel::PROP_TIMES("times");
const std::string FileChannel::PROP_COMPRESS("compress");
const std::string FileChannel::PROP_PURGEAGE("purgeAge");
const std::string FileChannel::PROP_PURGECOUNT("purgeCount");
const std::string FileChannel::PROP_FLUSH("flush");
const std::string FileChannel::PROP_ROTATEONOPEN("rotateOnOpen");

FileChannel::FileChannel() : FileChannel(std::string()) {}

FileChannel::FileChannel(const std::string& path)
    : _path(path), _times(UTC), _compress(false), _flush(true), _rotateOnOpen(false), _failing(false),
      _pArchiveStrategy(new ArchiveByNumberStrategy)
{
}

FileChannel::~FileChannel()
{
    try
    {
        close();
    }
    catch (...)
    {
        reportCurrentException();
    }
    _pRotateStrategy.reset();
    _pArchiveStrategy.reset();
    _pPurgeStrategy.reset();
}

void FileChannel::open()
{
    FastMutex::ScopedLock lock(_mutex);
    if (_pFile)
        return;
    _pFile.reset(new LogFile(_path));
    if (_rotateOnOpen && _pFile->size() != 0)
        rotate();
}

void FileChannel::close()
{
    FastMutex::ScopedLock lock(_mutex);
    _pFile.reset();
}

void FileChannel::log(const Message& msg)
{
    // The mutex is recursive: holding it across open() keeps a concurrent
    // close() from taking the file away before the write.
    FastMutex::ScopedLock lock(_mutex);
    // A log that cannot be written (a full disk, a missing directory) must
    // not fail the work that logged: the message is dropped, the failure
    // said once, and the next message tries again.
    try
    {
        open();
        if (_pRotateStrategy && _pArchiveStrategy && _pRotateStrategy->mustRotate(_pFile.get()))
        {
            rotate();
            // Lets an interval rotation stamp the new file with its tag line;
            // the answer does not matter.
            _pRotateStrategy->mustRotate(_pFile.get());
        }
        _pFile->write(msg.getText(), _flush);
        _failing = false;
    }
    catch (const OpenFileException& exc)
    {
        // The log's lock refused: another process writes the file (two
        // programs given one log). Their messages must not mix within the
        // file, nor be lost: this one's go to standard error.
        if (exc.code() != EWOULDBLOCK)
        {
            reportFailure(exc.displayText(), MESSAGES_DROPPED);
            return;
        }
        reportFailure("another process writes it", "messages go to standard error until it can be written");
        std::cerr << msg.getText() << std::endl;
    }
    catch (const Exception& exc)
    {
        reportFailure(exc.displayText(), MESSAGES_DROPPED);
    }
    catch (const std::exception& exc)
    {
        reportFailure(exc.what(), MESSAGES_DROPPED);
    }
}

void FileChannel::reportFailure(const std::string& reason, const char* consequence)
{
    if (_failing)
        return;
    _failing = true;
    // The log itself is what failed: standard error is left to say so.
    std::cerr << "cannot write the log file " << _path << ": " << reason << "; " << consequence << std::endl;
}

void FileChannel::rotate()
{
    try
    {
        _pFile = _pArchiveStrategy->archive(std::move(_pFile));
        purge();
    }
    catch (...)
    {
        // Archiving failed: logging goes on in a fresh file at the same path.
        _pFile.reset(new LogFile(_path));
    }
}

void FileChannel::purge()
{
    if (!_pPurgeStrategy)
        return;
    try
    {
        _pPurgeStrategy->purge(_path);
    }
    catch (...)
    {
        // Old files stay until the next rotation purges again; the log goes on.
    }
}

void FileChannel::setProperty(const std::string& name, const std::string& value)
{
    FastMutex::ScopedLock lock(_mutex);
    if (name == PROP_TIMES)
    {
        _times = value;
        if (!_rotation.empty())
            setRotation(_rotation);
        if (!_archive.empty())
            setArchive(_archive);
    }
    else if (name == PROP_PATH)
        _path = value;
    else if (name == PROP_ROTATION)
        setRotation(value);
    else if (name == PROP_ARCHIVE)
        setArchive(value);
    else if (name == PROP_COMPRESS)
        setCompress(value);
    else if (name == PROP_PURGEAGE)
        setPurgeAge(value);
    else if (name == PROP_PURGECOUNT)
        setPurgeCount(value);
    else if (name == PROP_FLUSH)
        _flush = isTrue(value);
    else if (name == PROP_ROTATEONOPEN)
        _rotateOnOpen = isTrue(value);
    else
        Channel::setProperty(name, value);
}

std::string FileChannel::getProperty(const std::string& name) const
{
    FastMutex::ScopedLock lock(_mutex);
    if (name == PROP_TIMES)
        return _times;
    if (name == PROP_PATH)
        return _path;
    if (name == PROP_ROTATION)
        return _rotation;
    if (name == PROP_ARCHIVE)
        return _archive;
    if (name == PROP_COMPRESS)
        return _compress ? "true" : "false";
    if (name == PROP_PURGEAGE)
        return _purgeAge;
    if (name == PROP_PURGECOUNT)
        return _purgeCount;
    if (name == PROP_FLUSH)
        return _flush ? "true" : "false";
    if (name == PROP_ROTATEONOPEN)
        return _rotateOnOpen ? "true" : "false";
    return Channel::getProperty(name);
}

UInt64 FileChannel::size() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _pFile ? _pFile->size() : 0;
}

Timestamp FileChannel::creationDate() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _pFile ? _pFile->creationDate() : Timestamp(0);
}

const std::string& FileChannel::path() const
{
    return _path;
}

std::unique_ptr<RotateStrategy> FileChannel::makeTimeOfDayRotation(const std::string& rotation) const
{
    if (_times == UTC)
        return std::unique_ptr<RotateStrategy>(new RotateAtTimeStrategy<DateTime>(rotation));
    if (_times == LOCAL)
        return std::unique_ptr<RotateStrategy>(new RotateAtTimeStrategy<LocalDateTime>(rotation));
    throw PropertyNotSupportedException(PROP_TIMES, _times);
}

void FileChannel::setRotation(const std::string& rotation)
{
    // Every new strategy is made before the old one goes, so a rejected
    // value leaves the previous rotation working.
    std::unique_ptr<RotateStrategy> pStrategy;
    if (rotation.find_first_of(",:") != std::string::npos)
    {
        pStrategy = makeTimeOfDayRotation(rotation);
    }
    else
    {
        Quantity q = readQuantity(PROP_ROTATION, rotation);
        Timespan span;
        if (q.unit == "never")
            pStrategy.reset();
        else if (q.unit == "daily")
            pStrategy.reset(new RotateByIntervalStrategy(Timespan(Timespan::DAYS)));
        else if (q.unit == "weekly")
            pStrategy.reset(new RotateByIntervalStrategy(Timespan(7 * Timespan::DAYS)));
        else if (q.unit == "monthly")
            pStrategy.reset(new RotateByIntervalStrategy(Timespan(30 * Timespan::DAYS)));
        else if (toSpan(q, PROP_ROTATION, rotation, span))
            pStrategy.reset(new RotateByIntervalStrategy(span));
        else if (q.unit == "K")
            pStrategy.reset(new RotateBySizeStrategy(UInt64(q.count) * 1024));
        else if (q.unit == "M")
            pStrategy.reset(new RotateBySizeStrategy(UInt64(q.count) * 1024 * 1024));
        else if (q.unit.empty())
            pStrategy.reset(new RotateBySizeStrategy(UInt64(q.count)));
        else
            throw InvalidArgumentException(PROP_ROTATION, rotation);
    }
    _pRotateStrategy = std::move(pStrategy);
    _rotation = rotation;
}

void FileChannel::setArchive(const std::string& archive)
{
    std::unique_ptr<ArchiveStrategy> pStrategy;
    if (archive == "number")
        pStrategy.reset(new ArchiveByNumberStrategy);
    else if (archive == "timestamp" && _times == UTC)
        pStrategy.reset(new ArchiveByTimestampStrategy<DateTime>);
    else if (archive == "timestamp" && _times == LOCAL)
        pStrategy.reset(new ArchiveByTimestampStrategy<LocalDateTime>);
    else if (archive == "timestamp")
        throw PropertyNotSupportedException(PROP_TIMES, _times);
    else
        throw InvalidArgumentException(PROP_ARCHIVE, archive);
    pStrategy->setCompression(_compress);
    _pArchiveStrategy = std::move(pStrategy);
    _archive = archive;
}

void FileChannel::setCompress(const std::string& compress)
{
    _compress = isTrue(compress);
    _pArchiveStrategy->setCompression(_compress);
}

void FileChannel::setPurgeAge(const std::string& age)
{
    Timespan span;
    if (!toSpan(readQuantity(PROP_PURGEAGE, age), PROP_PURGEAGE, age, span))
        throw InvalidArgumentException(PROP_PURGEAGE, age);
    _pPurgeStrategy.reset(new PurgeByAgeStrategy(span));
    _purgeAge = age;
}

void FileChannel::setPurgeCount(const std::string& count)
{
    std::unique_ptr<PurgeStrategy> pStrategy(
        new PurgeByCountStrategy(static_cast<int>(readQuantity(PROP_PURGECOUNT, count).count)));
    _pPurgeStrategy = std::move(pStrategy);
    _purgeCount = count;
}

bool FileChannel::isTrue(const std::string& value)
{
    return icompare(value, "true") == 0;
}

} // namespace Kivo
