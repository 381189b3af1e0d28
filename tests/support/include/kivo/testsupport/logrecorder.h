/*
 * Swaps a logger's channel for one that stores message texts in memory, and puts the old channel
 * and level back on destruction. Logging threads append under a mutex, and the queries search or
 * copy the same list under it, so a test can look while others log. Recorders on the same logger
 * must be destroyed in reverse order of creation, since each restores what it found.
 */
#ifndef KIVO_TESTSUPPORT_LOGRECORDER_H
#define KIVO_TESTSUPPORT_LOGRECORDER_H

#include "kivo/autoptr.h"
#include "kivo/channel.h"
#include "kivo/logger.h"
#include "kivo/message.h"
#include "kivo/mutex.h"
#include "kivo/testsupport/waituntil.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Keeps the texts a logger receives (its level set to level, debug unless
// given, while the recorder lives) so tests can look for a message.
class LogRecorder
{
public:
    explicit LogRecorder(const std::string& loggerName, int level = Kivo::Message::PRIORITY_DEBUG)
        : _logger(Kivo::Logger::get(loggerName))
    {
        _oldLevel = _logger.getLevel();
        // Must be read before setChannel replaces it, or the destructor would have no old channel
        // to restore.
        _pOldChannel = Kivo::AutoPtr<Kivo::Channel>(_logger.getChannel(), true);
        _pChannel = new RecordingChannel;
        _logger.setChannel(_pChannel.get());
        _logger.setLevel(level);
    }

    ~LogRecorder()
    {
        _logger.setChannel(_pOldChannel.get());
        _logger.setLevel(_oldLevel);
    }

    // A copy's destructor would restore the logger too, ending the recording early.
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    bool contains(const std::string& text) const { return _pChannel->contains(text); }

    bool waitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return Kivo::Test::waitUntil([&] { return contains(text); }, timeout);
    }

    std::vector<std::string> texts() const { return _pChannel->texts(); }

private:
    class RecordingChannel : public Kivo::Channel
    {
    public:
        void log(const Kivo::Message& msg) override
        {
            Kivo::FastMutex::ScopedLock lock(_mutex);
            _texts.push_back(msg.getText());
        }

        bool contains(const std::string& text) const
        {
            Kivo::FastMutex::ScopedLock lock(_mutex);
            // Matches substrings, case-sensitively: "time" finds "timeout". An empty text matches
            // once anything is recorded.
            return std::any_of(_texts.begin(), _texts.end(),
                               [&](const std::string& t) { return t.find(text) != std::string::npos; });
        }

        std::vector<std::string> texts() const
        {
            Kivo::FastMutex::ScopedLock lock(_mutex);
            // The copy is made before the lock is released, so callers can iterate while logging
            // continues.
            return _texts;
        }

    private:
        mutable Kivo::FastMutex _mutex;
        std::vector<std::string> _texts;
    };

    Kivo::Logger& _logger;
    int _oldLevel;
    Kivo::AutoPtr<Kivo::Channel> _pOldChannel;
    Kivo::AutoPtr<RecordingChannel> _pChannel;
};

} // namespace Test
} // namespace Kivo

#endif
