#ifndef TAXIDDEMO_TAXIDDEMOSETTINGS_H
#define TAXIDDEMO_TAXIDDEMOSETTINGS_H

#include <string>

namespace TaxIdDemo
{

// Where the VAT-number check service lives and what the program asks it.
// Each value comes from an environment variable when it is set, else from
// a default that points at a service on this machine.
struct TaxIdDemoSettings
{
    std::string endpoint;        // TAXIDDEMO_ENDPOINT
    std::string typesNamespace;  // TAXIDDEMO_NAMESPACE
    std::string checkOperation;  // TAXIDDEMO_CHECK_OPERATION
    std::string approxOperation; // TAXIDDEMO_APPROX_OPERATION
    std::string countryCode;     // TAXIDDEMO_COUNTRY_CODE
    std::string vatNumber;       // TAXIDDEMO_VAT_NUMBER

    // Read once, at the first call.
    static const TaxIdDemoSettings& current();
};

} // namespace TaxIdDemo

#endif
