/*
 * Keeps the URI it is given, without parsing or checking it.
 */
#include "kivo/drovik/eventsubscriber.h"

namespace Kivo
{
namespace Drovik
{

EventSubscriber::EventSubscriber(const std::string& uri) : _uri(uri) {}

EventSubscriber::~EventSubscriber() = default;

} // namespace Drovik
} // namespace Kivo
