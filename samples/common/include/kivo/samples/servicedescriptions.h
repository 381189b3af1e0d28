#ifndef KIVO_SAMPLES_SERVICEDESCRIPTIONS_H
#define KIVO_SAMPLES_SERVICEDESCRIPTIONS_H

#include <string>

namespace Kivo
{
namespace Samples
{

// The service description a device program serves: the document its
// device library was generated from, embedded byte for byte at build time
// (kivo_embed_service_descriptions), under its file name ("Dimming.xml").
// Kivo::NotFoundException for a name that was not embedded.
const std::string& serviceDescription(const std::string& fileName);

} // namespace Samples
} // namespace Kivo

#endif
