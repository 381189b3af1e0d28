#ifndef KIVO_DROVIK_PEERTEXT_H
#define KIVO_DROVIK_PEERTEXT_H

#include <cstddef>
#include <string>

namespace Kivo
{
namespace Drovik
{

// The longest part of one peer's text that goes into a log message.
const std::size_t PEER_TEXT_LOG_LIMIT = 256;

// Text that came from a peer (an object URI, a method name, a fault's
// message), made fit for a log message: backslashes, line breaks and other
// control characters are escaped (\\, \n, \r, \t, \xHH), so that a peer
// cannot forge log lines, and what follows the first maxBytes bytes of the
// text is replaced by "...[N bytes]", N being the text's whole length, so
// that it cannot fill the log either.
std::string peerTextForLog(const std::string& text, std::size_t maxBytes = PEER_TEXT_LOG_LIMIT);

} // namespace Drovik
} // namespace Kivo

#endif
