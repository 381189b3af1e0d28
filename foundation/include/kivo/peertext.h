#ifndef KIVO_PEERTEXT_H
#define KIVO_PEERTEXT_H

#include <cstddef>
#include <string>

namespace Kivo
{

// The longest part of one peer's text that goes into a log message.
const std::size_t PEER_TEXT_LOG_LIMIT = 256;

// Text that came from a peer (a URI, a header, a method name, a fault's
// message, an advertised location), made fit for a log message or a
// terminal: backslashes, line breaks and other control characters are
// escaped (\\, \n, \r, \t, \xHH), so that a peer cannot forge log lines or
// drive the terminal, and what follows the first maxBytes bytes of the text
// is replaced by "...[N bytes]", N being the text's whole length, so that it
// cannot fill the log either.
std::string peerTextForLog(const std::string& text, std::size_t maxBytes = PEER_TEXT_LOG_LIMIT);

} // namespace Kivo

#endif
