/*
 * Turns a log message into text by walking a pattern in which '%' and one letter stand for a
 * message field or a part of its time. The pattern and the choice between local time and UTC are
 * set through a constructor or as string properties, and format() reads both on each call. Time
 * fields come from one DateTime built up front, so they agree with each other within a line.
 */
#include "kivo/patternformatter.h"

#include "kivo/bugcheck.h"
#include "kivo/datetime.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/environment.h"
#include "kivo/numberformatter.h"
#include "kivo/timezone.h"

namespace Kivo {

const std::string PatternFormatter::PROP_PATTERN = "pattern";
const std::string PatternFormatter::PROP_TIMES = "times";

namespace {

// Indexed directly by priority, 1 for "Fatal" to 8 for "Trace"; the empty entry 0 only fills the
// unused slot.
const std::string PRIORITY_NAMES[] = {"",       "Fatal",       "Critical", "Error", "Warning",
                                      "Notice", "Information", "Debug",    "Trace"};

// The zone differential that stands for UTC.
const int UTC_MARKER = 0xFFFF;

} // namespace

PatternFormatter::PatternFormatter() : _localTime(false) {}

PatternFormatter::PatternFormatter(const std::string& format) : _localTime(false), _pattern(format) {}

PatternFormatter::~PatternFormatter() = default;

// Appends to text without clearing it, so whatever the caller already put there stays in front.
void PatternFormatter::format(const Message& msg, std::string& text)
{
    Timestamp timestamp = msg.getTime();
    int tzd = UTC_MARKER;
    if (_localTime)
    {
        // The time itself is shifted by the zone offset and the daylight saving offset, both
        // scaled from seconds to timestamp units. tzd must change along with it, or %z and %Z
        // would name a zone the printed hours do not belong to.
        timestamp += Timestamp::TimeDiff(Timezone::utcOffset()) * Timestamp::resolution();
        timestamp += Timestamp::TimeDiff(Timezone::dst()) * Timestamp::resolution();
        tzd = Timezone::tzd();
    }
    DateTime dateTime(timestamp);

    std::string::const_iterator it = _pattern.begin();
    std::string::const_iterator end = _pattern.end();
    while (it != end)
    {
        if (*it != '%')
        {
            text += *it++;
            continue;
        }
        // A lone '%' at the end of the pattern is dropped; without this test the next line would
        // read past the end.
        if (++it == end)
            break;
        char c = *it++;
        switch (c)
        {
        case 's': text.append(msg.getSource()); break;
        case 't': text.append(msg.getText()); break;
        case 'l': NumberFormatter::append(text, static_cast<int>(msg.getPriority())); break;
        case 'p': text.append(getPriorityName(msg.getPriority())); break;
        case 'q': text += getPriorityName(msg.getPriority()).at(0); break;
        case 'P': NumberFormatter::append(text, msg.getPid()); break;
        case 'T': text.append(msg.getThread()); break;
        case 'I': NumberFormatter::append(text, msg.getTid()); break;
        case 'N': text.append(Environment::nodeName()); break;
        case 'U':
            // The source file may be null, and appending a null pointer to a string is undefined.
            if (msg.getSourceFile())
                text.append(msg.getSourceFile());
            break;
        case 'u': NumberFormatter::append(text, msg.getSourceLine()); break;
        case 'w': text.append(DateTimeFormat::WEEKDAY_NAMES[dateTime.dayOfWeek()], 0, 3); break;
        case 'W': text.append(DateTimeFormat::WEEKDAY_NAMES[dateTime.dayOfWeek()]); break;
        // Months count from 1 but the name table from 0, so January, month 1, is entry 0. The
        // short form keeps the first three characters.
        case 'b': text.append(DateTimeFormat::MONTH_NAMES[dateTime.month() - 1], 0, 3); break;
        case 'B': text.append(DateTimeFormat::MONTH_NAMES[dateTime.month() - 1]); break;
        case 'd': NumberFormatter::appendZeroPadded(text, dateTime.day(), 2); break;
        case 'e': NumberFormatter::append(text, dateTime.day()); break;
        case 'f': NumberFormatter::append(text, dateTime.day(), 2); break;
        case 'm': NumberFormatter::appendZeroPadded(text, dateTime.month(), 2); break;
        case 'n': NumberFormatter::append(text, dateTime.month()); break;
        case 'o': NumberFormatter::append(text, dateTime.month(), 2); break;
        // Two digits of the year: 2005 gives 5, padded to "05".
        case 'y': NumberFormatter::appendZeroPadded(text, dateTime.year() % 100, 2); break;
        case 'Y': NumberFormatter::appendZeroPadded(text, dateTime.year(), 4); break;
        case 'H': NumberFormatter::appendZeroPadded(text, dateTime.hour(), 2); break;
        case 'h': NumberFormatter::appendZeroPadded(text, dateTime.hourAMPM(), 2); break;
        case 'a': text.append(dateTime.isAM() ? "am" : "pm"); break;
        case 'A': text.append(dateTime.isAM() ? "AM" : "PM"); break;
        case 'M': NumberFormatter::appendZeroPadded(text, dateTime.minute(), 2); break;
        case 'S': NumberFormatter::appendZeroPadded(text, dateTime.second(), 2); break;
        case 'i': NumberFormatter::appendZeroPadded(text, dateTime.millisecond(), 3); break;
        // Tenths of a second, cut off and not rounded: 480 ms gives 4.
        case 'c': NumberFormatter::append(text, dateTime.millisecond() / 100); break;
        case 'F':
            // Milliseconds and the microseconds beyond them form one six-digit fraction: 7 ms and
            // 25 us give 7025, written "007025".
            NumberFormatter::appendZeroPadded(text, dateTime.millisecond() * 1000 + dateTime.microsecond(), 6);
            break;
        case 'z': text.append(DateTimeFormatter::tzdISO(tzd)); break;
        case 'Z': text.append(DateTimeFormatter::tzdRFC(tzd)); break;
        // Reads the message's own time instead of the shifted copy, so the epoch value is the same
        // in local and UTC mode.
        case 'E': NumberFormatter::append(text, static_cast<Int64>(msg.getTime().epochTime())); break;
        case '[':
        {
            std::string name;
            while (it != end && *it != ']')
                name += *it++;
            // Noted before the lookup because a pattern without the closing ']' has used up all
            // its text as the name; that name is still looked up, then formatting stops.
            bool closed = it != end;
            try
            {
                text.append(msg[name]);
            }
            catch (...)
            {
                // A message without parameters contributes nothing.
            }
            if (!closed)
                return;
            ++it;
            break;
        }
        // An unknown letter stands for itself without the '%', which is also how "%%" produces a
        // single '%'.
        default: text += c; break;
        }
    }
}

// For the times property, any value other than exactly "local" selects UTC and reads back as
// "UTC". Names not handled here go to the base class.
void PatternFormatter::setProperty(const std::string& name, const std::string& value)
{
    if (name == PROP_PATTERN)
        _pattern = value;
    else if (name == PROP_TIMES)
        _localTime = value == "local";
    else
        Formatter::setProperty(name, value);
}

std::string PatternFormatter::getProperty(const std::string& name) const
{
    if (name == PROP_PATTERN)
        return _pattern;
    if (name == PROP_TIMES)
        return _localTime ? "local" : "UTC";
    return Formatter::getProperty(name);
}

const std::string& PatternFormatter::getPriorityName(int prio)
{
    KIVO_ASSERT(1 <= prio && prio <= 8);
    return PRIORITY_NAMES[prio];
}

} // namespace Kivo
