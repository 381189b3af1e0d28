/*
 * Defines the module's exception classes; parse and encoding errors both derive from FISException,
 * so one handler for that type catches either.
 */
#include "kivo/fastinfoset/fisexception.h"

#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

KIVO_IMPLEMENT_EXCEPTION(FISException, Kivo::RuntimeException, "FastInfoset Exception")
KIVO_IMPLEMENT_EXCEPTION(FISParseException, FISException, "FastInfoset Parse Exception")
KIVO_IMPLEMENT_EXCEPTION(FISEncodingException, FISException, "FastInfoset Encoding Exception")

} // namespace FastInfoset
} // namespace Kivo
