/*
 * Gives the service type one shared name string, built on first use.
 */
#include "itaxiddemoservice.h"

namespace TaxIdDemo
{

const std::string& ITaxIdDemoService::drovik__typeId()
{
    static const std::string typeId("TaxIdDemoService");
    return typeId;
}

} // namespace TaxIdDemo
