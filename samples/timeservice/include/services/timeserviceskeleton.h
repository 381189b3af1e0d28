#ifndef SERVICES_TIMESERVICESKELETON_H
#define SERVICES_TIMESERVICESKELETON_H

#include "kivo/drovik/skeleton.h"

#include <string>

namespace Services
{

// Dispatches the time service's requests ("currentTime", "wakeMeUp") to
// their method handlers; names are matched exactly, case included.
class TimeServiceSkeleton : public Kivo::Drovik::Skeleton
{
public:
    TimeServiceSkeleton();

    virtual const std::string& drovik__typeId() const;

protected:
    ~TimeServiceSkeleton() override;
};

} // namespace Services

#endif
