/*
 * Builds the program's settings from environment variables, falling back to a default for each.
 */
#include "taxiddemosettings.h"

#include "kivo/environment.h"

namespace TaxIdDemo
{

const TaxIdDemoSettings& TaxIdDemoSettings::current()
{
    // Filled by position: keep the order of the fields, since every entry is a string and a swap
    // would still compile.
    static const TaxIdDemoSettings settings{
        Kivo::Environment::get("TAXIDDEMO_ENDPOINT", "http://127.0.0.1:8080/taxid/checkVatService"),
        Kivo::Environment::get("TAXIDDEMO_NAMESPACE", "urn:kivo:taxiddemo:types"),
        Kivo::Environment::get("TAXIDDEMO_CHECK_OPERATION", "checkVat"),
        Kivo::Environment::get("TAXIDDEMO_APPROX_OPERATION", "checkVatApprox"),
        Kivo::Environment::get("TAXIDDEMO_COUNTRY_CODE", "AT"),
        Kivo::Environment::get("TAXIDDEMO_VAT_NUMBER", "U10223006"),
    };
    return settings;
}

} // namespace TaxIdDemo
