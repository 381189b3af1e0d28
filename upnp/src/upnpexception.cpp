/*
 * Carries UPnP error codes as exceptions and keeps a process-wide table of their descriptions. An
 * exception built from a code alone looks its text up there, while the other constructors take the
 * text from the caller. The table is filled with the standard codes on first use and applications
 * may add their own; lookups and additions go through one mutex.
 */
#include "kivo/upnp/upnpexception.h"

#include "kivo/mutex.h"
#include "kivo/numberformatter.h"

#include <typeinfo>

namespace Kivo
{
namespace UPnP
{

namespace
{

// Codes 613 to 899 are left to applications; the standard ones lie below.
const int FIRST_APPLICATION_CODE = 613;
const int LAST_APPLICATION_CODE = 899;

// Guards the registry, so that an application may register a code while
// other threads already build exceptions. Entries are never changed or
// removed, so a description handed out stays valid without the lock.
FastMutex& registryMutex()
{
    // A local static is created on first use, so the mutex exists even if another file's static
    // initializer needs it.
    static FastMutex mutex;
    return mutex;
}

} // namespace

// Takes the registry lock through description, so this constructor must not be used while that
// lock is held.
UPnPException::UPnPException(int code) : Exception(description(code), code) {}

UPnPException::UPnPException(const std::string& msg, int code) : Exception(msg, code) {}

UPnPException::UPnPException(const std::string& msg, const std::string& arg, int code)
    : Exception(msg, arg, code)
{
}

UPnPException::UPnPException(const std::string& msg, const Exception& nested, int code)
    : Exception(msg, nested, code)
{
}

UPnPException::UPnPException(const UPnPException& exc) = default;

UPnPException::~UPnPException() noexcept = default;

UPnPException& UPnPException::operator=(const UPnPException& exc)
{
    Exception::operator=(exc);
    return *this;
}

const char* UPnPException::name() const noexcept
{
    return "UPnP Error";
}

const char* UPnPException::className() const noexcept
{
    // typeid of the object itself gives the name of the derived class, if there is one.
    return typeName(typeid(*this));
}

Exception* UPnPException::clone() const
{
    return new UPnPException(*this);
}

void UPnPException::rethrow() const
{
    throw UPnPException(*this);
}

bool UPnPException::codeIsValid(int code)
{
    FastMutex::ScopedLock lock(registryMutex());
    return codeStrings().count(code) != 0;
}

const std::string& UPnPException::description(int code)
{
    // Static, because a reference to it is returned for unknown codes; a local would be gone by
    // then.
    static const std::string NONE;
    FastMutex::ScopedLock lock(registryMutex());
    const std::map<int, std::string>& codes = codeStrings();
    const auto it = codes.find(code);
    return it == codes.end() ? NONE : it->second;
}

void UPnPException::registerCode(int code, const std::string& description)
{
    // 613 and 899 are accepted, 612 and 900 are refused, so the standard codes cannot be
    // redefined.
    if (code < FIRST_APPLICATION_CODE || code > LAST_APPLICATION_CODE)
        throw InvalidArgumentException("Code must be in range 613-899");
    FastMutex::ScopedLock lock(registryMutex());
    registerPrivateCode(codeStrings(), code, description);
}

// Returns the table unguarded: callers hold registryMutex while they use it.
std::map<int, std::string>& UPnPException::codeStrings()
{
    static std::map<int, std::string> codes(initCodeStrings());
    return codes;
}

// Runs while the table is being initialized and the caller holds the lock, so it fills a map of
// its own and must call neither codeStrings nor description.
std::map<int, std::string> UPnPException::initCodeStrings()
{
    static const struct
    {
        int code;
        const char* description;
    } STANDARD_CODES[] = {
        {401, "No action by that name at this service"},
        {402, "Invalid arguments"},
        {403, "Deprecated error message - this code should not have been used"},
        {501, "Current state of service prevents invoking that action"},
        {600, "Argument value is invalid"},
        {601, "Argument value is out of range"},
        {602, "Requested action is optional and not implemented by the device"},
        {603, "Out of memory"},
        {604, "Human intervention required"},
        {605, "String argument is too long"},
        {606, "Requested action requires authorization"},
        {607, "Sender's signature failed to verify."},
        {608, "Sender's signature is missing"},
        {609, "Action requires confidentiality"},
        {610, "The <sequence> provided was not valid"},
        // Kept exactly as published, without a closing parenthesis.
        {611, "The controlURL within the <freshness> element does not match the controlURL of the action "
              "actually invoked (or the controlURL in the HTTP header"},
        {612, "The session key reference is to a non-existent session"},
    };
    std::map<int, std::string> codes;
    for (const auto& entry : STANDARD_CODES)
        registerPrivateCode(codes, entry.code, entry.description);
    return codes;
}

void UPnPException::registerPrivateCode(std::map<int, std::string>& codes, int code,
                                        const std::string& description)
{
    // emplace leaves an existing entry alone and reports false, so registering 714 twice throws
    // the second time and keeps the first text. References handed out by description depend on
    // that.
    if (!codes.emplace(code, description).second)
        throw IllegalStateException("Error code already registered", NumberFormatter::format(code));
}

} // namespace UPnP
} // namespace Kivo
