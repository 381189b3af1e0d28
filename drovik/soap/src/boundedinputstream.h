#ifndef KIVO_DROVIK_SOAP_BOUNDEDINPUTSTREAM_H
#define KIVO_DROVIK_SOAP_BOUNDEDINPUTSTREAM_H

#include "kivo/drovik/boundedinputstream.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// The bounded stream that the SOAP deserializer reads a message through.
class BoundedInputStream : public Kivo::Drovik::BoundedInputStream
{
public:
    using Kivo::Drovik::BoundedInputStream::BoundedInputStream;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
