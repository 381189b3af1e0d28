// GENA property sets from a device, read through the event deserializer.

#include "deserializerdriver.h"
#include "kivo/upnp/gena/deserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::UPnP::GENA::Deserializer;
    return Kivo::Fuzz::fuzzDeserializer<Deserializer>(data, size, [](Deserializer&, Kivo::Fuzz::Input&) {});
}
