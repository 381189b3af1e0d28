#ifndef KIVO_ARCHIVESTRATEGY_H
#define KIVO_ARCHIVESTRATEGY_H

#include "kivo/archivecompressor.h"
#include "kivo/datetime.h"
#include "kivo/localdatetime.h"
#include "kivo/logclock.h"
#include "kivo/logfile.h"

#include <memory>
#include <string>

namespace Kivo
{

// Moves a rotated log file aside under an archive name and hands back a
// fresh log file for the same path. With compression on, every archived
// file is compressed to "<name>.gz" in the background, and a name counts
// as taken when either form of it exists.
class ArchiveStrategy
{
public:
    ArchiveStrategy();
    // Waits for a compression in progress; queued ones are dropped.
    virtual ~ArchiveStrategy();
    ArchiveStrategy(const ArchiveStrategy&) = delete;
    ArchiveStrategy& operator=(const ArchiveStrategy&) = delete;

    // Closes the file, moves it aside and returns a new log file for its
    // path. A failed move throws the file exception of the rename.
    virtual std::unique_ptr<LogFile> archive(std::unique_ptr<LogFile> pFile) = 0;

    void setCompression(bool flag = true);

protected:
    // Moves old (or, when only that exists, old + ".gz") to new, keeping a
    // compressed file compressed and compressing a plain one when
    // compression is on.
    void moveFile(const std::string& oldPath, const std::string& newPath);
    // The plain file, or with compression on also its ".gz" form, exists.
    bool exists(const std::string& name);
    // Moves base to base.0 after shifting base.0 ... base.n (up to the
    // first free number) up by one.
    void renumber(const std::string& base);

private:
    bool _compress;
    std::unique_ptr<ArchiveCompressor> _pCompressor;
};

// Archives as <path>.0, moving older archives <path>.0, <path>.1 ... up by one
// up to the first gap, so the newest archive is always number 0.
class ArchiveByNumberStrategy : public ArchiveStrategy
{
public:
    ArchiveByNumberStrategy();
    ~ArchiveByNumberStrategy() override;

    std::unique_ptr<LogFile> archive(std::unique_ptr<LogFile> pFile) override;
};

// Archives as <path>.YYYYMMDDhhmmssiii, the time of archiving on the clock
// DT (DateTime: UTC digits, LocalDateTime: local wall-clock digits). A name
// already taken is freed by numbering the earlier archive of that name.
template <class DT> class ArchiveByTimestampStrategy : public ArchiveStrategy
{
public:
    explicit ArchiveByTimestampStrategy(const LogClock& clock = LogClock());
    ~ArchiveByTimestampStrategy() override;

    std::unique_ptr<LogFile> archive(std::unique_ptr<LogFile> pFile) override;

private:
    LogClock _clock;
};

extern template class ArchiveByTimestampStrategy<DateTime>;
extern template class ArchiveByTimestampStrategy<LocalDateTime>;

} // namespace Kivo

#endif
