#ifndef KIVO_UTIL_OPTIONEXCEPTION_H
#define KIVO_UTIL_OPTIONEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo
{
namespace Util
{

// Errors of declaring and processing command-line options. The whole family
// derives from OptionException, a data error, so a program can report every
// bad command line with one handler.
KIVO_DECLARE_EXCEPTION(OptionException, Kivo::DataException)
KIVO_DECLARE_EXCEPTION(UnknownOptionException, OptionException)
KIVO_DECLARE_EXCEPTION(AmbiguousOptionException, OptionException)
KIVO_DECLARE_EXCEPTION(MissingOptionException, OptionException)
KIVO_DECLARE_EXCEPTION(MissingArgumentException, OptionException)
// Rejection of an option's value; distinct from Kivo::InvalidArgumentException.
KIVO_DECLARE_EXCEPTION(InvalidArgumentException, OptionException)
KIVO_DECLARE_EXCEPTION(UnexpectedArgumentException, OptionException)
KIVO_DECLARE_EXCEPTION(IncompatibleOptionsException, OptionException)
KIVO_DECLARE_EXCEPTION(DuplicateOptionException, OptionException)
KIVO_DECLARE_EXCEPTION(EmptyOptionException, OptionException)

} // namespace Util
} // namespace Kivo

#endif
