/*
 * Deletes a log's oldest archived files until no more than the set count remain.
 */
#include "kivo/bugcheck.h"
#include "kivo/purgestrategy.h"

namespace Kivo
{

PurgeByCountStrategy::PurgeByCountStrategy(int count) : _count(count)
{
    KIVO_ASSERT(count > 0);
}

PurgeByCountStrategy::~PurgeByCountStrategy() = default;

void PurgeByCountStrategy::purge(const std::string& path)
{
    std::vector<File> files;
    list(path, files);
    // With a count of 2 and times 5, 3, 3, 9, the second 3 goes first, then the other, leaving 5
    // and 9. The count is positive, so files is never empty here.
    while (files.size() > static_cast<std::size_t>(_count))
    {
        // The oldest file; among equally old ones the one listed last.
        std::vector<File>::iterator oldest = files.begin();
        Timestamp oldestTime = oldest->getLastModified();
        for (std::vector<File>::iterator it = files.begin() + 1; it != files.end(); ++it)
        {
            Timestamp modified = it->getLastModified();
            if (modified <= oldestTime)
            {
                oldest = it;
                oldestTime = modified;
            }
        }
        oldest->remove();
        files.erase(oldest);
    }
}

} // namespace Kivo
