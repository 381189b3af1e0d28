/*
 * Implements the client side of the service: each method turns its arguments into a SOAP request
 * and fills the caller's reply variables from the answer. Both methods work alike. A static table
 * holds the element names, and callOperation() receives the request and reply names, one function
 * that writes the request values and one that reads the reply values. Those functions find their
 * names by position in the table, so its order and the index numbers must change together. The
 * operation names and the namespace come from the settings and are read once per method, on its
 * first call.
 */
#include "taxiddemoserviceproxy.h"

#include "taxiddemosettings.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/samples/operationcall.h"

using Kivo::Drovik::StaticInitGuard;
using Kivo::Drovik::TypeDeserializer;
using Kivo::Drovik::TypeSerializer;

namespace TaxIdDemo
{

namespace
{

// The service wants this literal text as its SOAP action, not an action URI.
const std::string SOAP_ACTION("true");

} // namespace

TaxIdDemoServiceProxy::TaxIdDemoServiceProxy(const std::string& objectId) : Kivo::Drovik::Proxy(objectId) {}

TaxIdDemoServiceProxy::~TaxIdDemoServiceProxy() = default;

// Forwards to the interface's static function, so the name is the same whether asked of the type
// or of a proxy object.
const std::string& TaxIdDemoServiceProxy::drovik__typeId() const
{
    return ITaxIdDemoService::drovik__typeId();
}

void TaxIdDemoServiceProxy::taxIdDemo(const std::string& countryCode, const std::string& vatNumber,
                                      std::string& countryCodeOut, std::string& vatNumberOut,
                                      Kivo::DateTime& requestDate, bool& valid,
                                      Kivo::Nullable<std::string>& name, Kivo::Nullable<std::string>& address)
{
    // Request name, request values, reply values, and the namespace last.
    StaticInitGuard DROVIK__NAMES__GUARD;
    // Built on the first call and kept for the life of the program, so later changes to the
    // settings do not reach it. Entries 1 and 2 are for the request, 3 to 8 for the reply.
    // countryCode and vatNumber appear twice because each direction has its own run of entries.
    static const std::string DROVIK__NAMES[] = {
        TaxIdDemoSettings::current().checkOperation,
        "countryCode",
        "vatNumber",
        "countryCode",
        "vatNumber",
        "requestDate",
        "valid",
        "name",
        "address",
        TaxIdDemoSettings::current().typesNamespace,
    };
    // Has to follow the table, since it is made from entry 0: an operation called "check" would
    // get the reply name "checkResponse".
    static const std::string DROVIK__REPLY_NAME(DROVIK__NAMES[0] + "Response");
    DROVIK__NAMES__GUARD.release();
    // Index of the last entry; adding a name to the table moves it.
    const std::string& ns = DROVIK__NAMES[9];

    // The SOAP action is passed by address, so it must outlive the call; being a constant at
    // namespace scope, it does. Both functions capture by reference, which lets the second write
    // straight into the caller's variables.
    Kivo::Samples::callOperation(
        *this, ns, &SOAP_ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            TypeSerializer<std::string>::serialize(DROVIK__NAMES[1], countryCode, serializer);
            TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], vatNumber, serializer);
        },
        [&](Kivo::Drovik::Deserializer& deserializer)
        {
            // Reading starts at entry 3, the reply's own countryCode. Since no local copies are
            // used, a failure part way through can leave some of the caller's variables already
            // changed.
            TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[3], true, deserializer, countryCodeOut);
            TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[4], true, deserializer, vatNumberOut);
            TypeDeserializer<Kivo::DateTime>::deserialize(DROVIK__NAMES[5], true, deserializer, requestDate);
            TypeDeserializer<bool>::deserialize(DROVIK__NAMES[6], true, deserializer, valid);
            // The nullable type carries a null name or address through to the caller as null,
            // distinct from an empty string.
            TypeDeserializer<Kivo::Nullable<std::string>>::deserialize(DROVIK__NAMES[7], true, deserializer,
                                                                       name);
            TypeDeserializer<Kivo::Nullable<std::string>>::deserialize(DROVIK__NAMES[8], true, deserializer,
                                                                       address);
        });
}

void TaxIdDemoServiceProxy::taxIdDemoApprox(
    const std::string& countryCode, const std::string& vatNumber,
    const Kivo::Optional<std::string>& traderName, const Kivo::Optional<std::string>& traderCompanyType,
    const Kivo::Optional<std::string>& traderStreet, const Kivo::Optional<std::string>& traderPostcode,
    const Kivo::Optional<std::string>& traderCity, const Kivo::Optional<std::string>& requesterCountryCode,
    const Kivo::Optional<std::string>& requesterVatNumber, std::string& countryCodeOut,
    std::string& vatNumberOut, Kivo::DateTime& requestDate, bool& valid,
    Kivo::Nullable<std::string>& traderNameOut, Kivo::Nullable<std::string>& traderCompanyTypeOut,
    Kivo::Optional<std::string>& traderAddress, Kivo::Optional<std::string>& traderStreetOut,
    Kivo::Optional<std::string>& traderPostcodeOut, Kivo::Optional<std::string>& traderCityOut,
    Kivo::Optional<std::string>& traderNameMatch, Kivo::Optional<std::string>& traderCompanyTypeMatch,
    Kivo::Optional<std::string>& traderStreetMatch, Kivo::Optional<std::string>& traderPostcodeMatch,
    Kivo::Optional<std::string>& traderCityMatch, std::string& requestIdentifier)
{
    using OptionalString = Kivo::Optional<std::string>;
    using NullableString = Kivo::Nullable<std::string>;

    StaticInitGuard DROVIK__NAMES__GUARD;
    // Entry 0 is the operation, 1 to 9 are request names, 10 to 25 reply names and 26 the
    // namespace. Names such as traderStreet occur in both runs, at 5 and at 17, so a search by
    // text alone can lead to the wrong one.
    static const std::string DROVIK__NAMES[] = {
        TaxIdDemoSettings::current().approxOperation,
        "countryCode",
        "vatNumber",
        "traderName",
        "traderCompanyType",
        "traderStreet",
        "traderPostcode",
        "traderCity",
        "requesterCountryCode",
        "requesterVatNumber",
        "countryCode",
        "vatNumber",
        "requestDate",
        "valid",
        "traderName",
        "traderCompanyType",
        "traderAddress",
        "traderStreet",
        "traderPostcode",
        "traderCity",
        "traderNameMatch",
        "traderCompanyTypeMatch",
        "traderStreetMatch",
        "traderPostcodeMatch",
        "traderCityMatch",
        "requestIdentifier",
        TaxIdDemoSettings::current().typesNamespace,
    };
    static const std::string DROVIK__REPLY_NAME(DROVIK__NAMES[0] + "Response");
    DROVIK__NAMES__GUARD.release();
    const std::string& ns = DROVIK__NAMES[26];

    // Pointers to the optional request values, in the order of names 3 to 9, so that one loop can
    // write them all. Reordering either side alone would send values under the wrong names without
    // a compile error.
    const OptionalString* const traderValues[] = {
        &traderName, &traderCompanyType,    &traderStreet,      &traderPostcode,
        &traderCity, &requesterCountryCode, &requesterVatNumber};
    // The same for the optional reply values and names 16 to 24. The nullable name and company
    // type are of another type and are read separately.
    OptionalString* const replyValues[] = {&traderAddress,     &traderStreetOut,     &traderPostcodeOut,
                                           &traderCityOut,     &traderNameMatch,     &traderCompanyTypeMatch,
                                           &traderStreetMatch, &traderPostcodeMatch, &traderCityMatch};
    Kivo::Samples::callOperation(
        *this, ns, &SOAP_ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            TypeSerializer<std::string>::serialize(DROVIK__NAMES[1], countryCode, serializer);
            TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], vatNumber, serializer);
            // Entry i goes with name 3 + i: i = 0 sends traderName under name 3, and i = 6 sends
            // requesterVatNumber under name 9. The bound 7 is the length of traderValues and must
            // follow it.
            for (std::size_t i = 0; i < 7; ++i)
                TypeSerializer<OptionalString>::serialize(DROVIK__NAMES[3 + i], *traderValues[i], serializer);
        },
        [&](Kivo::Drovik::Deserializer& deserializer)
        {
            TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[10], true, deserializer, countryCodeOut);
            TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[11], true, deserializer, vatNumberOut);
            TypeDeserializer<Kivo::DateTime>::deserialize(DROVIK__NAMES[12], true, deserializer, requestDate);
            TypeDeserializer<bool>::deserialize(DROVIK__NAMES[13], true, deserializer, valid);
            TypeDeserializer<NullableString>::deserialize(DROVIK__NAMES[14], true, deserializer,
                                                          traderNameOut);
            TypeDeserializer<NullableString>::deserialize(DROVIK__NAMES[15], true, deserializer,
                                                          traderCompanyTypeOut);
            // Here i = 0 reads traderAddress with name 16, and i = 8 reads traderCityMatch with
            // name 24. The bound 9 is the length of replyValues.
            for (std::size_t i = 0; i < 9; ++i)
                TypeDeserializer<OptionalString>::deserialize(DROVIK__NAMES[16 + i], true, deserializer,
                                                              *replyValues[i]);
            // Read as a plain string after the loop, because it is neither optional nor nullable;
            // its name, 25, directly follows the loop's last one.
            TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[25], true, deserializer,
                                                       requestIdentifier);
        });
}

} // namespace TaxIdDemo
