#ifndef KIVO_TESTSUPPORT_ZONESCOPE_H
#define KIVO_TESTSUPPORT_ZONESCOPE_H

#include <cstdlib>
#include <ctime>
#include <string>

namespace Kivo
{
namespace Test
{

// Sets the process's time zone (TZ) for one scope and restores the previous
// setting afterwards.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        _had = old != nullptr;
        if (_had)
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (_had)
            ::setenv("TZ", _old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool _had;
    std::string _old;
};

} // namespace Test
} // namespace Kivo

#endif
