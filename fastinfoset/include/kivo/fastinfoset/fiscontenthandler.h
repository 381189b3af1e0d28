#ifndef KIVO_FASTINFOSET_FISCONTENTHANDLER_H
#define KIVO_FASTINFOSET_FISCONTENTHANDLER_H

#include "kivo/types.h"
#include "kivo/xml/contenthandler.h"

namespace Kivo
{

class UUID;

namespace FastInfoset
{

// A SAX content handler that also takes typed character data: one call per
// value (for binaryData, one block of octets) at the current position.
class FISContentHandler : public Kivo::XML::ContentHandler
{
public:
    FISContentHandler() = default;
    FISContentHandler(const FISContentHandler&) = default;
    FISContentHandler& operator=(const FISContentHandler&) = default;

    virtual void binaryData(const char* data, unsigned int size) = 0;
    virtual void encodedData(const Kivo::UUID& uuid) = 0;
    virtual void encodedData(double value) = 0;
    virtual void encodedData(float value) = 0;
    virtual void encodedData(bool value) = 0;
    virtual void encodedData(Kivo::Int64 value) = 0;
    virtual void encodedData(Kivo::Int32 value) = 0;
    virtual void encodedData(Kivo::Int16 value) = 0;

protected:
    ~FISContentHandler() override = default;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
