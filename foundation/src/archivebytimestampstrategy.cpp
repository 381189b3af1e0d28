/*
 * Archives a log file under its own path plus a dot and the current time, then returns a new
 * LogFile on the original path. If that archive name is already taken, the older archive is
 * renumbered first.
 */
#include "kivo/archivestrategy.h"
#include "kivo/datetimeformatter.h"

namespace Kivo
{

template <class DT>
ArchiveByTimestampStrategy<DT>::ArchiveByTimestampStrategy(const LogClock& clock) : _clock(clock)
{
}

template <class DT> ArchiveByTimestampStrategy<DT>::~ArchiveByTimestampStrategy() = default;

template <class DT>
std::unique_ptr<LogFile> ArchiveByTimestampStrategy<DT>::archive(std::unique_ptr<LogFile> pFile)
{
    std::string path(pFile->path());
    // The path was copied above because this destroys the LogFile it came from.
    pFile.reset();
    std::string archPath(path);
    archPath.append(".");
    // For local time the timestamp carries the local wall-clock digits.
    DateTimeFormatter::append(archPath, DT(DateTime(logClockNow(_clock))).timestamp(), "%Y%m%d%H%M%S%i",
                              DateTimeFormatter::UTC);
    if (exists(archPath))
        renumber(archPath);
    moveFile(path, archPath);
    return std::unique_ptr<LogFile>(new LogFile(path));
}

template class ArchiveByTimestampStrategy<DateTime>;
template class ArchiveByTimestampStrategy<LocalDateTime>;

} // namespace Kivo
