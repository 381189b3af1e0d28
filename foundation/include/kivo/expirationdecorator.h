#ifndef KIVO_EXPIRATIONDECORATOR_H
#define KIVO_EXPIRATIONDECORATOR_H

#include "kivo/timestamp.h"

namespace Kivo
{

// A value with the instant at which it expires, for caches whose entries
// each carry their own lifetime. Copies keep both.
template <class TArgs> class ExpirationDecorator
{
public:
    ExpirationDecorator() : _value(), _expiresAt() {}

    // Expires the given number of milliseconds after now.
    ExpirationDecorator(const TArgs& value, long milliseconds)
        : _value(value), _expiresAt(Timestamp() + Timestamp::TimeDiff(milliseconds) * 1000)
    {
    }

    ExpirationDecorator(const TArgs& value, const Timestamp& expiresAt) : _value(value), _expiresAt(expiresAt)
    {
    }

    const TArgs& value() const { return _value; }
    TArgs& value() { return _value; }
    const Timestamp& getExpiration() const { return _expiresAt; }

    // True from the expiry instant on.
    bool isExpired(const Timestamp& now) const { return !(now < _expiresAt); }

private:
    TArgs _value;
    Timestamp _expiresAt;
};

} // namespace Kivo

#endif
