/*
 * Discards each message and ignores each property, so logging here has no effect.
 */
#include "kivo/nullchannel.h"

namespace Kivo {

NullChannel::NullChannel() = default;

NullChannel::~NullChannel() = default;

void NullChannel::log(const Message&) {}

void NullChannel::setProperty(const std::string&, const std::string&) {}

} // namespace Kivo
