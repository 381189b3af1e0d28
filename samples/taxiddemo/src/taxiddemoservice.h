/*
 * Declares the service's two operations as a plain abstract class, with no base class and no
 * reference counting. The parameter lists equal those of ITaxIdDemoService, but neither class
 * derives from the other, so the compiler does not notice when they differ: carry a change in one
 * over to the other.
 */
#ifndef TAXIDDEMO_TAXIDDEMOSERVICE_H
#define TAXIDDEMO_TAXIDDEMOSERVICE_H

#include "kivo/datetime.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"

#include <string>

namespace TaxIdDemo
{

// The VAT-number check service: checks a VAT identification number, and
// checks it together with trader details (the approximate check). Reply
// values come back through the non-constant reference parameters.
class TaxIdDemoService
{
public:
    virtual ~TaxIdDemoService() = default;

    virtual void taxIdDemo(const std::string& countryCode, const std::string& vatNumber,
                           std::string& countryCodeOut, std::string& vatNumberOut,
                           Kivo::DateTime& requestDate, bool& valid, Kivo::Nullable<std::string>& name,
                           Kivo::Nullable<std::string>& address) = 0;

    // The parameters run in groups: two required request strings, seven optional ones (five about
    // the trader, two about the requester), then the reply values. The suffix Out keeps a reply
    // value apart from the request value of the same name, as with traderName and traderNameOut.
    // In the reply, the trader's name and company type are nullable, while the address, its parts
    // and the five match results are optional.
    virtual void taxIdDemoApprox(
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
        Kivo::Optional<std::string>& traderCityMatch, std::string& requestIdentifier) = 0;
};

} // namespace TaxIdDemo

#endif
