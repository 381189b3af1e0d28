#ifndef KIVO_TIMEZONE_H
#define KIVO_TIMEZONE_H

#include "kivo/foundation.h"
#include "kivo/timestamp.h"

#include <ctime>
#include <string>

namespace Kivo
{

class DateTime;

// The machine's local time zone: its offsets from UTC, whether daylight
// saving time is in effect, and its names. Every query reads the zone
// afresh (TZ and the zone database), so a change of TZ followed by tzset()
// is seen at once. Offsets are seconds east of UTC.
class Timezone
{
public:
    // The standard offset, without daylight saving time.
    static int utcOffset();
    // The daylight saving share of the offset at present, 0 in standard time.
    static int dst();
    // utcOffset() + dst(): the differential in effect at present.
    static int tzd();
    // Whether daylight saving time is in effect at the instant.
    static bool isDst(const Timestamp& timestamp);
    // The name of the zone at present: the daylight name while daylight
    // saving time is in effect, else the standard name.
    static std::string name();
    static std::string standardName();
    static std::string dstName();

    // The differential in effect at the instant, daylight saving included,
    // as the zone database gives it for that instant.
    static int tzdAt(const Timestamp& timestamp);
    // The differential in effect at the local wall-clock time given by the
    // fields of local, and the instant it stands for. Where the local time
    // occurs twice or not at all, the C library decides.
    static int tzdAtLocal(const DateTime& local, std::time_t& epochTime);
};

} // namespace Kivo

#endif
