/*
 * Puts the process into a German locale so tests can run with a comma as decimal point. The
 * constructor first tries the installed locale, then compiles one with localedef, points LOCPATH
 * at it and tries again. The locale is process-wide state, so it also affects other threads.
 */
#include "decimalcommalocale.h"

#include "kivo/testsupport/temporarydirectory.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace {

const char* const LOCALE_NAME = "de_DE.UTF-8";

// Asks the C library directly by formatting 1.5.
bool hasDecimalComma()
{
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 1.5);
    return std::strcmp(text, "1,5") == 0;
}

bool trySwitch(const char* name)
{
    try
    {
        // Setting a named global locale also calls setlocale, so printf follows it as well.
        std::locale::global(std::locale(name));
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
    // A locale that loads but prints a point is undone, so failure leaves the classic one.
    if (hasDecimalComma())
        return true;
    std::locale::global(std::locale::classic());
    return false;
}

bool runLocaledef(const std::string& target)
{
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Compiled at most once per process; the directory lives until the end.
bool compileLocale()
{
    // The static keeps a failure too, so localedef is not run again.
    static const bool compiled = []
    {
        static Kivo::Test::TemporaryDirectory directory("kivo-locale");
        if (!runLocaledef(directory.file(LOCALE_NAME)))
            return false;
        setenv("LOCPATH", directory.path().c_str(), 1);
        return true;
    }();
    return compiled;
}

} // namespace

DecimalCommaLocale::DecimalCommaLocale() : _active(false)
{
    _active = trySwitch(LOCALE_NAME) || (compileLocale() && trySwitch(LOCALE_NAME));
    if (!_active)
        _reason = std::string("no locale with a decimal comma (") + LOCALE_NAME + ") and localedef failed";
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::locale::global(std::locale::classic());
}

// glibc's setlocale keeps the search path it builds from LOCPATH (an argz
// vector) without freeing it; the leak checker is told to ignore exactly that.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}
