/*
 * Answers questions about the local time zone through the C library, for the present moment, for a
 * given instant or for a local date and time. The queries on offsets and the DST flag read a
 * broken-down time and use its tm_gmtoff and tm_isdst; the standard and DST names come from tzname
 * after a tzset call.
 */
#include "kivo/timezone.h"

#include "kivo/datetime.h"
#include "kivo/exception.h"

#include <time.h>

namespace Kivo
{

namespace
{

// The broken-down local time at the instant t; the zone is read afresh.
bool localTime(std::time_t t, struct tm& result)
{
    tzset();
    return localtime_r(&t, &result) != nullptr;
}

struct tm localNow()
{
    struct tm now = {};
    if (!localTime(std::time(nullptr), now))
        throw SystemException("cannot get local time");
    return now;
}

} // namespace

int Timezone::utcOffset()
{
    struct tm now = localNow();
    if (now.tm_isdst > 0)
        return int(-::timezone); // the zone's standard offset, set by tzset()
    return int(now.tm_gmtoff);
}

int Timezone::dst()
{
    struct tm now = localNow();
    // tm_gmtoff counts seconds east of UTC and ::timezone seconds west, so the sum is the DST
    // part: 7200 + (-3600) = 3600 for a zone one hour east in summer.
    if (now.tm_isdst > 0)
        return int(now.tm_gmtoff + ::timezone);
    return 0;
}

int Timezone::tzd()
{
    return int(localNow().tm_gmtoff);
}

bool Timezone::isDst(const Timestamp& timestamp)
{
    struct tm broken = {};
    if (!localTime(timestamp.epochTime(), broken))
        throw SystemException("cannot get local time DST flag");
    return broken.tm_isdst > 0;
}

std::string Timezone::name()
{
    struct tm now = localNow();
    return now.tm_zone ? std::string(now.tm_zone) : std::string();
}

std::string Timezone::standardName()
{
    tzset();
    return ::tzname[0] ? std::string(::tzname[0]) : std::string();
}

std::string Timezone::dstName()
{
    tzset();
    return ::tzname[1] ? std::string(::tzname[1]) : std::string();
}

int Timezone::tzdAt(const Timestamp& timestamp)
{
    struct tm broken = {};
    if (!localTime(timestamp.epochTime(), broken))
        throw SystemException("cannot get local time");
    return int(broken.tm_gmtoff);
}

int Timezone::tzdAtLocal(const DateTime& local, std::time_t& epochTime)
{
    struct tm broken = {};
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    broken.tm_year = local.year() - 1900;
    broken.tm_mon = local.month() - 1;
    broken.tm_mday = local.day();
    broken.tm_hour = local.hour();
    broken.tm_min = local.minute();
    broken.tm_sec = local.second();
    broken.tm_isdst = -1;        // the zone database decides
    epochTime = mktime(&broken); // mktime reads the zone afresh
    // mktime has filled in tm_gmtoff for the offset it chose, so this must follow the call.
    return int(broken.tm_gmtoff);
}

} // namespace Kivo
