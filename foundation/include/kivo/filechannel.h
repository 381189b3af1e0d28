#ifndef KIVO_FILECHANNEL_H
#define KIVO_FILECHANNEL_H

#include "kivo/archivestrategy.h"
#include "kivo/channel.h"
#include "kivo/logfile.h"
#include "kivo/mutex.h"
#include "kivo/purgestrategy.h"
#include "kivo/rotatestrategy.h"

#include <memory>
#include <string>

namespace Kivo
{

// A channel that writes each message's text as one line to a log file, and
// rotates, archives, compresses and purges its files as its properties say:
//
//   path          the log file
//   rotation      "never"; "<n> seconds|minutes|hours|days|weeks|months";
//                 "daily", "weekly", "monthly"; a size "<n>", "<n> K",
//                 "<n> M"; a time of day "[day,][hour:]minute"
//   archive       "number" (default) or "timestamp"
//   times         "utc" (default) or "local": the clock of time-of-day
//                 rotation and of archive timestamps
//   compress      "true" compresses archives to gzip in the background
//   purgeAge      "<n> seconds|minutes|hours|days|weeks|months"
//   purgeCount    "<n>": keep that many archives
//   flush         "true" (default): every line is on the disk when log returns
//   rotateOnOpen  "true": archive a non-empty file when the channel opens it
//
// A rejected value throws from setProperty and leaves the previous setting
// in force. Rotation, archiving, purging and writing of one message happen
// under one lock; archive and purge failures never reach the logger, which
// goes on writing at the same path. Nor does a file that cannot be opened
// or written (a full disk): the message is dropped, the failure is reported
// once on standard error, and each later message tries again; the first
// one written ends the failure, so that a new one is reported again. A file
// that another process writes (its lock is taken) loses nothing: that is
// said once on standard error, and every message goes there until the
// file can be written.
class FileChannel : public Channel
{
public:
    FileChannel();
    explicit FileChannel(const std::string& path);

    // Opens the log file (the operating-system file at the first write);
    // with rotateOnOpen archives a non-empty file first.
    void open() override;
    void close() override;
    // Writes the message text as one line, rotating first when due. Never
    // throws for the file: see the class comment.
    void log(const Message& msg) override;

    void setProperty(const std::string& name, const std::string& value) override;
    // The stored text; "true" or "false" for the flags.
    std::string getProperty(const std::string& name) const override;

    // Of the open log file; 0 and the timestamp 0 while closed.
    UInt64 size() const;
    Timestamp creationDate() const;
    const std::string& path() const;

    static const std::string PROP_PATH;
    static const std::string PROP_ROTATION;
    static const std::string PROP_ARCHIVE;
    static const std::string PROP_TIMES;
    static const std::string PROP_COMPRESS;
    static const std::string PROP_PURGEAGE;
    static const std::string PROP_PURGECOUNT;
    static const std::string PROP_FLUSH;
    static const std::string PROP_ROTATEONOPEN;

protected:
    ~FileChannel() override;

    void setRotation(const std::string& rotation);
    void setArchive(const std::string& archive);
    void setCompress(const std::string& compress);
    void setPurgeAge(const std::string& age);
    void setPurgeCount(const std::string& count);
    void purge();

private:
    // Archives the open file and purges; on any failure starts a fresh log
    // file at the same path so that logging goes on.
    void rotate();
    std::unique_ptr<RotateStrategy> makeTimeOfDayRotation(const std::string& rotation) const;
    // Says on standard error why messages are lost, or where they go
    // instead, once per failure.
    void reportFailure(const std::string& reason, const char* consequence);
    static bool isTrue(const std::string& value);

    std::string _path;
    std::string _times;
    std::string _rotation;
    std::string _archive;
    bool _compress;
    std::string _purgeAge;
    std::string _purgeCount;
    bool _flush;
    bool _rotateOnOpen;
    // Set from a failed message until one is written again.
    bool _failing;
    std::unique_ptr<LogFile> _pFile;
    std::unique_ptr<RotateStrategy> _pRotateStrategy;
    std::unique_ptr<ArchiveStrategy> _pArchiveStrategy;
    std::unique_ptr<PurgeStrategy> _pPurgeStrategy;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
