/*
 * Declares the abstract interface through which client code calls the VAT-number check without
 * depending on the proxy class behind it. Request values go in as constant references, and reply
 * values come back through the non-constant references after them, so the caller supplies a
 * variable for each reply value. Objects are reference counted; the client program holds one in a
 * Kivo::AutoPtr.
 */
#ifndef TAXIDDEMO_ITAXIDDEMOSERVICE_H
#define TAXIDDEMO_ITAXIDDEMOSERVICE_H

#include "kivo/datetime.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace TaxIdDemo
{

// The remote-object interface of the VAT-number check service, implemented
// by its proxy. The service sends no events.
class ITaxIdDemoService : public virtual Kivo::RefCountedObject
{
public:
    // "TaxIdDemoService".
    static const std::string& drovik__typeId();

    // name and address can come back null, so test isNull() before reading value(). Four of the
    // parameters are plain strings: an override or a caller that swaps two of the same constness
    // still compiles, so check their order by eye.
    virtual void taxIdDemo(const std::string& countryCode, const std::string& vatNumber,
                           std::string& countryCodeOut, std::string& vatNumberOut,
                           Kivo::DateTime& requestDate, bool& valid, Kivo::Nullable<std::string>& name,
                           Kivo::Nullable<std::string>& address) = 0;

    // Unspecified optional request values are left out of the request.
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

protected:
    // Protected, so code outside the class hierarchy cannot delete an object through a pointer to
    // this interface; its lifetime is left to the reference count.
    ~ITaxIdDemoService() override = default;
};

} // namespace TaxIdDemo

#endif
