#ifndef KIVO_DATETIMEFORMAT_H
#define KIVO_DATETIMEFORMAT_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

// The standard date and time patterns, in the %-notation of
// DateTimeFormatter and DateTimeParser, and the English weekday and month
// names. Constructed before main; code running in other static
// constructors must not rely on them.
class DateTimeFormat
{
public:
    // 2005-01-02T03:04:05+01:00
    static const std::string ISO8601_FORMAT;
    // 2005-01-02T03:04:05.678901+01:00
    static const std::string ISO8601_FRAC_FORMAT;
    // Sun, 2 Jan 05 03:04:05 +0100
    static const std::string RFC822_FORMAT;
    // Sun, 2 Jan 2005 03:04:05 +0100
    static const std::string RFC1123_FORMAT;
    // Sun, 02 Jan 2005 03:04:05 GMT
    static const std::string HTTP_FORMAT;
    // Sunday, 2-Jan-05 03:04:05 GMT
    static const std::string RFC850_FORMAT;
    // Sunday, 2 Jan 05 03:04:05 GMT
    static const std::string RFC1036_FORMAT;
    // Sun Jan  2 03:04:05 2005
    static const std::string ASCTIME_FORMAT;
    // 2005-01-02 03:04:05
    static const std::string SORTABLE_FORMAT;

    // Index 0 is "Sunday" (the day of the week).
    static const std::string WEEKDAY_NAMES[7];
    // Index 0 is "January" (month - 1).
    static const std::string MONTH_NAMES[12];

    DateTimeFormat() = delete;
};

} // namespace Kivo

#endif
