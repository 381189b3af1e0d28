#ifndef KIVO_UPNP_UPNPEXCEPTION_H
#define KIVO_UPNP_UPNPEXCEPTION_H

#include "kivo/exception.h"

#include <map>
#include <string>

namespace Kivo
{
namespace UPnP
{

// A UPnP control error: the exception's code is the error code of the UPnP
// device architecture and its message the description. Services throw it to
// answer an action with a UPnP error, and a received UPnPError fault is
// raised as one.
//
// The class keeps a process-wide registry of descriptions by code, holding
// the standard codes; applications add their own codes (613 to 899) at
// start-up.
class UPnPException : public Exception
{
public:
    // The message is the registered description of code, or empty when the
    // code is not registered at the time of construction.
    explicit UPnPException(int code);
    UPnPException(const std::string& msg, int code);
    UPnPException(const std::string& msg, const std::string& arg, int code);
    UPnPException(const std::string& msg, const Exception& nested, int code);
    UPnPException(const UPnPException& exc);
    ~UPnPException() noexcept override;
    UPnPException& operator=(const UPnPException& exc);

    // "UPnP Error".
    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Exception* clone() const override;
    void rethrow() const override;

    static bool codeIsValid(int code);
    // The registered description, or an empty string. The reference stays
    // valid for the life of the process.
    static const std::string& description(int code);
    // Registers an application's own code. Throws InvalidArgumentException
    // "Code must be in range 613-899" for a code outside that range, and
    // IllegalStateException "Error code already registered" (the code as
    // argument) for a code that is taken, whose description stays.
    static void registerCode(int code, const std::string& description);

private:
    static std::map<int, std::string>& codeStrings();
    static std::map<int, std::string> initCodeStrings();
    static void registerPrivateCode(std::map<int, std::string>& codes, int code,
                                    const std::string& description);
};

} // namespace UPnP
} // namespace Kivo

#endif
