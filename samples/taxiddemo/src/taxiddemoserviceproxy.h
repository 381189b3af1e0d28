#ifndef TAXIDDEMO_TAXIDDEMOSERVICEPROXY_H
#define TAXIDDEMO_TAXIDDEMOSERVICEPROXY_H

#include "itaxiddemoservice.h"

#include "kivo/drovik/proxy.h"

namespace TaxIdDemo
{

// The client side of the VAT-number check service: each call is one SOAP
// request whose message namespace is the service's types namespace and
// whose SOAP action is "true"; reply values land straight in the caller's
// variables. Failures of the transport or the reply, faults included,
// reach the caller.
class TaxIdDemoServiceProxy : public ITaxIdDemoService, public Kivo::Drovik::Proxy
{
public:
    explicit TaxIdDemoServiceProxy(const std::string& objectId);

    const std::string& drovik__typeId() const override;

    void taxIdDemo(const std::string& countryCode, const std::string& vatNumber, std::string& countryCodeOut,
                   std::string& vatNumberOut, Kivo::DateTime& requestDate, bool& valid,
                   Kivo::Nullable<std::string>& name, Kivo::Nullable<std::string>& address) override;

    void taxIdDemoApprox(
        const std::string& countryCode, const std::string& vatNumber,
        const Kivo::Optional<std::string>& traderName, const Kivo::Optional<std::string>& traderCompanyType,
        const Kivo::Optional<std::string>& traderStreet, const Kivo::Optional<std::string>& traderPostcode,
        const Kivo::Optional<std::string>& traderCity,
        const Kivo::Optional<std::string>& requesterCountryCode,
        const Kivo::Optional<std::string>& requesterVatNumber, std::string& countryCodeOut,
        std::string& vatNumberOut, Kivo::DateTime& requestDate, bool& valid,
        Kivo::Nullable<std::string>& traderNameOut, Kivo::Nullable<std::string>& traderCompanyTypeOut,
        Kivo::Optional<std::string>& traderAddress, Kivo::Optional<std::string>& traderStreetOut,
        Kivo::Optional<std::string>& traderPostcodeOut, Kivo::Optional<std::string>& traderCityOut,
        Kivo::Optional<std::string>& traderNameMatch, Kivo::Optional<std::string>& traderCompanyTypeMatch,
        Kivo::Optional<std::string>& traderStreetMatch, Kivo::Optional<std::string>& traderPostcodeMatch,
        Kivo::Optional<std::string>& traderCityMatch, std::string& requestIdentifier) override;

protected:
    ~TaxIdDemoServiceProxy() override;
};

} // namespace TaxIdDemo

#endif
