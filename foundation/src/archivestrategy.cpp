/*
 * Moves finished log files to archive names, numbered or chosen by a derived strategy, and has
 * them compressed on request. Compression runs in a compressor created on first need, whose mutex
 * moveFile shares so that renames and compression take turns.
 */
#include "kivo/archivestrategy.h"

#include "kivo/file.h"
#include "kivo/numberformatter.h"

namespace Kivo
{

namespace
{

const std::string COMPRESSED_SUFFIX(".gz");

} // namespace

ArchiveStrategy::ArchiveStrategy() : _compress(false) {}

ArchiveStrategy::~ArchiveStrategy() = default;

void ArchiveStrategy::setCompression(bool flag)
{
    _compress = flag;
}

void ArchiveStrategy::moveFile(const std::string& oldPath, const std::string& newPath)
{
    // A file under compression keeps its name until the compressor has
    // deleted it; renaming it earlier would let the compressor delete
    // whatever took the name over.
    std::unique_ptr<FastMutex::ScopedLock> pLock;
    if (_pCompressor)
        pLock.reset(new FastMutex::ScopedLock(_pCompressor->mutex()));

    bool compressed = false;
    File f(oldPath);
    if (!f.exists())
    {
        // Without a plain file the archive is taken to be compressed already, so it only gets a
        // new name and keeps its suffix.
        f = oldPath + COMPRESSED_SUFFIX;
        compressed = true;
    }
    std::string target(newPath);
    if (_compress || compressed)
        target += COMPRESSED_SUFFIX;
    if (!_compress || compressed)
    {
        f.renameTo(target);
    }
    else
    {
        f.renameTo(newPath);
        if (!_pCompressor)
            _pCompressor.reset(new ArchiveCompressor);
        _pCompressor->compress(newPath);
    }
}

bool ArchiveStrategy::exists(const std::string& name)
{
    if (File(name).exists())
        return true;
    return _compress && File(name + COMPRESSED_SUFFIX).exists();
}

void ArchiveStrategy::renumber(const std::string& base)
{
    int n = 0;
    // Stops at the first free number, so archives beyond a gap stay where they are.
    while (exists(base + "." + NumberFormatter::format(n)))
        ++n;
    // Goes from the highest number down so that each target is free: with .0 and .1 present, n is
    // 2, .1 moves to .2, then .0 to .1.
    for (; n > 0; --n)
        moveFile(base + "." + NumberFormatter::format(n - 1), base + "." + NumberFormatter::format(n));
    moveFile(base, base + ".0");
}

ArchiveByNumberStrategy::ArchiveByNumberStrategy() = default;

ArchiveByNumberStrategy::~ArchiveByNumberStrategy() = default;

std::unique_ptr<LogFile> ArchiveByNumberStrategy::archive(std::unique_ptr<LogFile> pFile)
{
    std::string base(pFile->path());
    pFile.reset();
    renumber(base);
    return std::unique_ptr<LogFile>(new LogFile(base));
}

} // namespace Kivo
