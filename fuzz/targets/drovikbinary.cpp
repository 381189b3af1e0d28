// Messages in the binary format of the remote-object framework, as a TCP
// peer sends them, read through the binary deserializer.

#include "deserializerdriver.h"
#include "kivo/drovik/binarydeserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Kivo::Fuzz::fuzzDeserializer<Kivo::Drovik::BinaryDeserializer>(
        data, size, [](Kivo::Drovik::BinaryDeserializer&, Kivo::Fuzz::Input&) {});
}
