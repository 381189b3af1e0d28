#ifndef KIVO_DROVIK_SOAP_FAULTEXCEPTION_H
#define KIVO_DROVIK_SOAP_FAULTEXCEPTION_H

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/soapcontenthandler.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// A SOAP fault as the peer sent it. The message is the fault string (SOAP
// 1.1 faultstring, SOAP 1.2 Reason/Text), as a plain RemoteException has
// it; the other parts are kept exactly as received, so that a caller can
// tell a Client fault from a Server fault or read the application's detail.
class FaultException : public RemoteException
{
public:
    struct Parts
    {
        // The fault code's text as received ("soap:Client", "env:Sender"),
        // the namespace its prefix stands for there and its local part.
        std::string code;
        std::string codeNamespace;
        std::string codeName;
        std::string string;
        // SOAP 1.1 faultactor, SOAP 1.2 Role; empty when absent.
        std::string actor;
        // The detail element (SOAP 1.1 detail, SOAP 1.2 Detail) with its
        // attributes, text and children; a nameless node when absent.
        SOAPContentHandler::Node detail;
    };

    explicit FaultException(const Parts& parts);
    FaultException(const FaultException& exc);
    ~FaultException() noexcept override;
    FaultException& operator=(const FaultException& exc);

    const std::string& faultCode() const { return _parts.code; }
    const std::string& faultCodeNamespace() const { return _parts.codeNamespace; }
    const std::string& faultCodeName() const { return _parts.codeName; }
    const std::string& faultString() const { return _parts.string; }
    const std::string& faultActor() const { return _parts.actor; }
    const SOAPContentHandler::Node& detail() const { return _parts.detail; }
    bool hasDetail() const { return !_parts.detail._name.empty(); }

    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Kivo::Exception* clone() const override;
    void rethrow() const override;

private:
    Parts _parts;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
