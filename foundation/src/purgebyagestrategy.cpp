/*
 * Deletes a log's archived files once their last change lies at least the given age back.
 */
#include "kivo/purgestrategy.h"

namespace Kivo
{

PurgeByAgeStrategy::PurgeByAgeStrategy(const Timespan& age, const LogClock& clock) : _age(age), _clock(clock)
{
}

PurgeByAgeStrategy::~PurgeByAgeStrategy() = default;

void PurgeByAgeStrategy::purge(const std::string& path)
{
    std::vector<File> files;
    list(path, files);
    // Read once, so one moment judges all files.
    Timestamp now = logClockNow(_clock);
    for (File& file : files)
    {
        if (now - file.getLastModified() >= _age.totalMicroseconds())
            file.remove();
    }
}

} // namespace Kivo
