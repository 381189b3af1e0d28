#ifndef KIVO_PURGESTRATEGY_H
#define KIVO_PURGESTRATEGY_H

#include "kivo/file.h"
#include "kivo/logclock.h"
#include "kivo/timespan.h"

#include <string>
#include <vector>

namespace Kivo
{

// Deletes archived log files. The archives of a log file are the entries of
// its directory whose names begin with the log file's name and a dot.
class PurgeStrategy
{
public:
    PurgeStrategy();
    virtual ~PurgeStrategy();
    PurgeStrategy(const PurgeStrategy&) = delete;
    PurgeStrategy& operator=(const PurgeStrategy&) = delete;

    // Deletes archives of the log file at path. The first failure (listing,
    // reading a time, deleting) leaves the call with its file exception.
    virtual void purge(const std::string& path) = 0;

protected:
    // Appends the archives of the log file at path, in directory order; a
    // relative path is resolved against the current directory.
    void list(const std::string& path, std::vector<File>& files);
};

// Deletes archives last modified at least an age ago.
class PurgeByAgeStrategy : public PurgeStrategy
{
public:
    explicit PurgeByAgeStrategy(const Timespan& age, const LogClock& clock = LogClock());
    ~PurgeByAgeStrategy() override;

    void purge(const std::string& path) override;

private:
    Timespan _age;
    LogClock _clock;
};

// Keeps the count most recently modified archives and deletes the rest.
class PurgeByCountStrategy : public PurgeStrategy
{
public:
    // Asserts "count > 0".
    explicit PurgeByCountStrategy(int count);
    ~PurgeByCountStrategy() override;

    void purge(const std::string& path) override;

private:
    int _count;
};

} // namespace Kivo

#endif
