// Asks the VAT-number check service whether the configured VAT number is
// valid and prints its answer. The command line is not looked at.

#include "taxiddemoserviceclienthelper.h"
#include "taxiddemosettings.h"

#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/samples/clientmain.h"

#include <iostream>

int main(int, char**)
{
    // The result of runClient() becomes the exit status of the program; all the work, settings
    // included, happens inside the function passed to it.
    return Kivo::Samples::runClient(
        []
        {
            // Done before find(), which asks for the "soap" transport by name.
            Kivo::Drovik::SOAP::TransportFactory::registerFactory();
            const TaxIdDemo::TaxIdDemoSettings& settings = TaxIdDemo::TaxIdDemoSettings::current();
            Kivo::AutoPtr<TaxIdDemo::ITaxIdDemoService> pService =
                TaxIdDemo::TaxIdDemoServiceClientHelper::find(settings.endpoint, "soap");

            std::string countryCode;
            std::string vatNumber;
            Kivo::DateTime requestDate;
            // Starts as false, so the variable never holds an indeterminate value.
            bool valid = false;
            Kivo::Nullable<std::string> name;
            Kivo::Nullable<std::string> address;
            pService->taxIdDemo(settings.countryCode, settings.vatNumber, countryCode, vatNumber, requestDate,
                                valid, name, address);

            // These are the values from the reply, not the configured ones that were sent.
            std::cout << "countryCode: " << countryCode << std::endl;
            std::cout << "vatNumber:   " << vatNumber << std::endl;
            std::cout << "valid:       " << (valid ? "true" : "false") << std::endl;
            // A null name or address gets no line at all, so the output has three to five lines.
            if (!name.isNull())
                std::cout << "name:        " << name.value() << std::endl;
            if (!address.isNull())
                std::cout << "address:     " << address.value() << std::endl;
        });
}
