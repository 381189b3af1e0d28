#ifndef KIVO_LOGFILE_H
#define KIVO_LOGFILE_H

#include "kivo/logfile_posix.h"

namespace Kivo
{

// The open log file of a file channel. Appends lines ending in CR LF, and
// reports the file's size and creation date. The operating-system file is
// opened at the first write; until then size and date come from the file
// system. Not copyable; the channel or an archive strategy owns it.
class LogFile : public LogFileImpl
{
public:
    // Records the path and the creation date; opens nothing.
    explicit LogFile(const std::string& path);
    ~LogFile();

    // Appends text and CR LF, whatever the text ends with; with flush, the
    // line is on the disk when this returns. Opens the file when needed:
    // OpenFileException (message: the path) when it cannot be opened or
    // another writer holds it, WriteFileException when a write fails.
    void write(const std::string& text, bool flush = true);
    // The size in bytes; 0 for a missing file.
    UInt64 size() const;
    Timestamp creationDate() const;
    const std::string& path() const;
};

} // namespace Kivo

#endif
