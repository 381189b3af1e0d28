/*
 * Finds the archived files of a log for the purge strategies, by name alone.
 */
#include "kivo/purgestrategy.h"

#include "kivo/directoryiterator.h"
#include "kivo/path.h"

namespace Kivo
{

PurgeStrategy::PurgeStrategy() = default;

PurgeStrategy::~PurgeStrategy() = default;

void PurgeStrategy::list(const std::string& path, std::vector<File>& files)
{
    Path p(path);
    p.makeAbsolute();
    Path parent = p.parent();
    // The dot keeps the live file out: "app.log" lists "app.log.1" but not "app.log".
    std::string prefix = p.getFileName() + ".";
    DirectoryIterator end;
    for (DirectoryIterator it(parent); it != end; ++it)
    {
        if (it.name().compare(0, prefix.size(), prefix) == 0)
            files.push_back(*it);
    }
}

} // namespace Kivo
