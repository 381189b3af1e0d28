/*
 * Forwards each public LogFile call to the matching Impl method of LogFileImpl, which keeps
 * platform code out of this class.
 */
#include "kivo/logfile.h"

namespace Kivo
{

LogFile::LogFile(const std::string& path) : LogFileImpl(path) {}

LogFile::~LogFile() = default;

void LogFile::write(const std::string& text, bool flush)
{
    writeImpl(text, flush);
}

UInt64 LogFile::size() const
{
    return sizeImpl();
}

Timestamp LogFile::creationDate() const
{
    return creationDateImpl();
}

const std::string& LogFile::path() const
{
    return pathImpl();
}

} // namespace Kivo
