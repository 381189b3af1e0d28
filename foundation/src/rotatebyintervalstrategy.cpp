#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/exception.h"
#include "kivo/filestream.h"
#include "kivo/rotatestrategy.h"

namespace Kivo
{

const std::string RotateByIntervalStrategy::ROTATE_TAG("# Log file created/rotated ");

RotateByIntervalStrategy::RotateByIntervalStrategy(const Timespan& span, const LogClock& clock)
    : _span(span), _lastRotation(0), _clock(clock)
{
    if (span.totalMicroseconds() <= 0)
        throw InvalidArgumentException("time span must be greater than zero");
}

RotateByIntervalStrategy::~RotateByIntervalStrategy() = default;

bool RotateByIntervalStrategy::mustRotate(LogFile* pFile)
{
    if (_lastRotation == Timestamp(0) || pFile->size() == 0)
    {
        if (pFile->size() != 0)
        {
            _lastRotation = readLastRotation(pFile);
        }
        else
        {
            _lastRotation = logClockNow(_clock);
            std::string tag(ROTATE_TAG);
            DateTimeFormatter::append(tag, _lastRotation, DateTimeFormat::RFC1036_FORMAT);
            pFile->write(tag, true);
        }
    }
    return logClockNow(_clock) - _lastRotation >= _span.totalMicroseconds();
}

Timestamp RotateByIntervalStrategy::readLastRotation(LogFile* pFile) const
{
    FileInputStream istr(pFile->path());
    std::string line;
    std::getline(istr, line);
    if (line.compare(0, ROTATE_TAG.size(), ROTATE_TAG) == 0)
    {
        std::string date(line, ROTATE_TAG.size());
        if (!date.empty() && date.back() == '\r')
            date.pop_back();
        // The tag is written in UTC. The parser is lenient, so a date counts
        // only when it reads back as the text this strategy writes; a damaged
        // one must not stop every later message, and the creation date
        // stands in for it.
        DateTime dateTime;
        int tzd;
        if (DateTimeParser::tryParse(DateTimeFormat::RFC1036_FORMAT, date, dateTime, tzd) &&
            DateTimeFormatter::format(dateTime, DateTimeFormat::RFC1036_FORMAT) == date)
            return dateTime.timestamp();
    }
    return pFile->creationDate();
}

} // namespace Kivo
