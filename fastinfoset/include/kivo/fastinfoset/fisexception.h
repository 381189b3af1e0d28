#ifndef KIVO_FASTINFOSET_FISEXCEPTION_H
#define KIVO_FASTINFOSET_FISEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo
{
namespace FastInfoset
{

// FISException: a document or a call the library cannot accept.
// FISParseException: input that is not a well-formed document (messages of a
// truncated input begin "Unexpected end of stream while").
// FISEncodingException: a value or a start position the format cannot carry.
KIVO_DECLARE_EXCEPTION(FISException, Kivo::RuntimeException)
KIVO_DECLARE_EXCEPTION(FISParseException, FISException)
KIVO_DECLARE_EXCEPTION(FISEncodingException, FISException)

} // namespace FastInfoset
} // namespace Kivo

#endif
