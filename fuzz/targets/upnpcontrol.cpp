// UPnP control envelopes from a control point or a device, read through the
// control deserializer.

#include "deserializerdriver.h"
#include "kivo/upnp/soap/deserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::UPnP::SOAP::Deserializer;
    return Kivo::Fuzz::fuzzDeserializer<Deserializer>(data, size, [](Deserializer&, Kivo::Fuzz::Input&) {});
}
