#ifndef TAXIDDEMO_TAXIDDEMOSERVICEPROXYFACTORY_H
#define TAXIDDEMO_TAXIDDEMOSERVICEPROXYFACTORY_H

#include "taxiddemoserviceproxy.h"

#include "kivo/samples/clientfamily.h"

namespace TaxIdDemo
{

// Makes TaxIdDemoServiceProxy objects for the object request broker.
class TaxIdDemoServiceProxyFactory : public Kivo::Samples::ProxyFactoryOf<TaxIdDemoServiceProxy>
{
};

} // namespace TaxIdDemo

#endif
