/*
 * Reads a part's stream to its end and drops the bytes, leaving the reader past the part's
 * content.
 */
#include "kivo/net/nullparthandler.h"

#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace Net
{

NullPartHandler::NullPartHandler() = default;

NullPartHandler::~NullPartHandler() = default;

void NullPartHandler::handlePart(const MessageHeader& /*header*/, std::istream& stream)
{
    NullOutputStream discard;
    StreamCopier::copyStream(stream, discard, 8192);
}

} // namespace Net
} // namespace Kivo
