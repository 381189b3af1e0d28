#ifndef KIVO_DROVIK_PEERTEXT_H
#define KIVO_DROVIK_PEERTEXT_H

#include "kivo/peertext.h"

namespace Kivo
{
namespace Drovik
{

// The project's one escaper of peer text for logs, by the name Drovik's
// code has used.
using Kivo::PEER_TEXT_LOG_LIMIT;
using Kivo::peerTextForLog;

} // namespace Drovik
} // namespace Kivo

#endif
