#ifndef KIVO_BUGCHECK_H
#define KIVO_BUGCHECK_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo {

// Turns a programming error met at a check site into a diagnostic for the
// debugger interface and an exception naming the source file and line.
// Check sites use the KIVO_ASSERT family of macros below.
class Bugcheck
{
public:
    [[noreturn]] static void assertion(const char* cond, const char* file, int line);
    [[noreturn]] static void nullPointer(const char* ptr, const char* file, int line);
    [[noreturn]] static void bugcheck(const char* file, int line);
    // msg may be null.
    [[noreturn]] static void bugcheck(const char* msg, const char* file, int line);

    // Report to the debugger only; these return normally.
    static void reportToDebugger(const char* msg, const char* file, int line);
    static void reportToDebugger(const char* file, int line);

protected:
    // "<msg> in file "<file>", line <line>" (without msg when it is null).
    static std::string composeMessage(const char* msg, const char* file, int line);
};

} // namespace Kivo

#define KIVO_ASSERT(cond)                                                                               \
    do                                                                                                   \
    {                                                                                                    \
        if (!(cond))                                                                                     \
            ::Kivo::Bugcheck::assertion(#cond, __FILE__, __LINE__);                                      \
    } while (false)

#define KIVO_ASSERT_NOT_NULL(ptr)                                                                       \
    do                                                                                                   \
    {                                                                                                    \
        if (!(ptr))                                                                                      \
            ::Kivo::Bugcheck::nullPointer(#ptr, __FILE__, __LINE__);                                     \
    } while (false)

#define KIVO_BUGCHECK() ::Kivo::Bugcheck::bugcheck(__FILE__, __LINE__)
#define KIVO_BUGCHECK_MSG(msg) ::Kivo::Bugcheck::bugcheck(msg, __FILE__, __LINE__)
#define KIVO_BREAK() ::Kivo::Bugcheck::reportToDebugger(__FILE__, __LINE__)
#define KIVO_BREAK_MSG(msg) ::Kivo::Bugcheck::reportToDebugger(msg, __FILE__, __LINE__)

#if defined(KIVO_DEBUG)
#define KIVO_ASSERT_DEBUG(cond) KIVO_ASSERT(cond)
#else
#define KIVO_ASSERT_DEBUG(cond)                                                                         \
    do                                                                                                   \
    {                                                                                                    \
    } while (false)
#endif

#endif
