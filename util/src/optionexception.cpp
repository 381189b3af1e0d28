/*
 * Defines the exceptions for faulty options, each with a fixed text; the option set and the option
 * processor throw several of them with the name of the option concerned.
 */
#include "kivo/util/optionexception.h"

namespace Kivo
{
namespace Util
{

// The nine types below derive from this one, so a handler for OptionException catches them too and
// has to come after the more specific handlers.
KIVO_IMPLEMENT_EXCEPTION(OptionException, Kivo::DataException, "Option exception")
KIVO_IMPLEMENT_EXCEPTION(UnknownOptionException, OptionException, "Unknown option specified")
KIVO_IMPLEMENT_EXCEPTION(AmbiguousOptionException, OptionException, "Ambiguous option specified")
KIVO_IMPLEMENT_EXCEPTION(MissingOptionException, OptionException, "Required option not specified")
KIVO_IMPLEMENT_EXCEPTION(MissingArgumentException, OptionException, "Missing option argument")
KIVO_IMPLEMENT_EXCEPTION(InvalidArgumentException, OptionException, "Invalid option argument")
KIVO_IMPLEMENT_EXCEPTION(UnexpectedArgumentException, OptionException, "Unexpected option argument")
KIVO_IMPLEMENT_EXCEPTION(IncompatibleOptionsException, OptionException, "Incompatible options")
KIVO_IMPLEMENT_EXCEPTION(DuplicateOptionException, OptionException, "Option must not be given more than once")
KIVO_IMPLEMENT_EXCEPTION(EmptyOptionException, OptionException, "Empty option specified")

} // namespace Util
} // namespace Kivo
