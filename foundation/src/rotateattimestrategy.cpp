/*
 * Decides when a log rotates at a set minute, optionally tied to an hour and a weekday. The
 * constructor parses the time and finds the first matching moment after now; mustRotate compares
 * the clock with that threshold and, once it is reached, moves it to the next match. DT selects
 * whether times are read as UTC or local.
 */
#include "kivo/datetimeparser.h"
#include "kivo/exception.h"
#include "kivo/numberparser.h"
#include "kivo/rotatestrategy.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{

namespace
{

const std::string INVALID_TIME("Invalid rotation time specified.");

int parseDay(const std::string& name)
{
    std::string::const_iterator it = name.begin();
    return DateTimeParser::parseDayOfWeek(it, name.end());
}

} // namespace

// Accepts "day,hour:minute", "hour:minute" or a minute alone; a field left at -1 matches any
// value. So ":30" yields one token and rotates at half past each hour.
template <class DT>
RotateAtTimeStrategy<DT>::RotateAtTimeStrategy(const std::string& rtime, const LogClock& clock)
    : _clock(clock), _threshold(DateTime(logClockNow(clock))), _day(-1), _hour(-1), _minute(0)
{
    if (rtime.empty())
        throw InvalidArgumentException("Rotation time must be specified.");
    // Without this check "Monday,12" would split into two tokens and be taken for hour and minute.
    if (rtime.find(',') != std::string::npos && rtime.find(':') == std::string::npos)
        throw InvalidArgumentException(INVALID_TIME);

    StringTokenizer timestr(rtime, ",:", StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
    switch (timestr.count())
    {
    case 3:
        _day = parseDay(timestr[0]);
        _hour = NumberParser::parse(timestr[1]);
        _minute = NumberParser::parse(timestr[2]);
        break;
    case 2:
        _hour = NumberParser::parse(timestr[0]);
        _minute = NumberParser::parse(timestr[1]);
        break;
    case 1:
        _minute = NumberParser::parse(timestr[0]);
        break;
    default:
        throw InvalidArgumentException(INVALID_TIME);
    }
    // A time that no clock shows would make the search for it endless.
    if (_hour < -1 || _hour > 23 || _minute < 0 || _minute > 59)
        throw InvalidArgumentException(INVALID_TIME);
    getNextRollover();
}

template <class DT> RotateAtTimeStrategy<DT>::~RotateAtTimeStrategy() = default;

template <class DT> bool RotateAtTimeStrategy<DT>::mustRotate(LogFile*)
{
    if (DT(DateTime(logClockNow(_clock))) >= _threshold)
    {
        getNextRollover();
        return true;
    }
    return false;
}

// Searches on from the old threshold. For minute 30 alone, 10:15:42 is cut to 10:15:00 and stepped
// to 10:30:00; the next call gives 11:30:00, because a minute is added before the first test. A
// weekly time takes about 10080 steps.
template <class DT> void RotateAtTimeStrategy<DT>::getNextRollover()
{
    // Start from the whole minute, so that whole-minute steps land on every
    // minute and the search can never skip the one it looks for.
    _threshold -=
        Timespan(0, 0, 0, _threshold.second(), _threshold.millisecond() * 1000 + _threshold.microsecond());
    const Timespan oneMinute(0, 0, 1, 0, 0);
    do
    {
        _threshold += oneMinute;
    } while (!(_threshold.minute() == _minute && (_hour == -1 || _threshold.hour() == _hour) &&
               (_day == -1 || _threshold.dayOfWeek() == _day)));
}

// The member bodies are visible only here, so these two instantiations are what other sources can
// link against.
template class RotateAtTimeStrategy<DateTime>;
template class RotateAtTimeStrategy<LocalDateTime>;

} // namespace Kivo
