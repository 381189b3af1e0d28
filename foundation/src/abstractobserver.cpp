/*
 * Defines the abstract observer's special members out of line, each with its default behaviour.
 */
#include "kivo/abstractobserver.h"

namespace Kivo {

AbstractObserver::AbstractObserver() = default;

AbstractObserver::AbstractObserver(const AbstractObserver&) = default;

AbstractObserver::~AbstractObserver() = default;

AbstractObserver& AbstractObserver::operator=(const AbstractObserver&) = default;

} // namespace Kivo
