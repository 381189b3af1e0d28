#ifndef TAXIDDEMO_TAXIDDEMOSERVICECLIENTHELPER_H
#define TAXIDDEMO_TAXIDDEMOSERVICECLIENTHELPER_H

#include "taxiddemoserviceproxyfactory.h"

namespace TaxIdDemo
{

// Finds the VAT-number check service; its first use registers the proxy
// factory under "TaxIdDemoService".
class TaxIdDemoServiceClientHelper
    : public Kivo::Samples::ClientHelperOf<ITaxIdDemoService, TaxIdDemoServiceProxyFactory>
{
};

} // namespace TaxIdDemo

#endif
