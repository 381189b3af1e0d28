// Asks the temperature conversion service for 24 degrees Celsius in
// Fahrenheit and prints the answer. The command line is not looked at.

#include "thermodemoclienthelper.h"
#include "thermodemosettings.h"

#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/samples/clientmain.h"

#include <iostream>

int main(int, char**)
{
    return Kivo::Samples::runClient(
        []
        {
            Kivo::Drovik::SOAP::TransportFactory::registerFactory();
            Kivo::AutoPtr<Kelvix::IThermoDemo> pService = Kelvix::ThermoDemoClientHelper::find(
                Kelvix::ThermoDemoSettings::current().endpoint, "soap-1.2");
            double result = 0;
            pService->convertTemp(24.0, "degreeCelsius", "degreeFahrenheit", result);
            std::cout << result << std::endl;
        });
}
