#ifndef KIVO_XML_LOCATOR_H
#define KIVO_XML_LOCATOR_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Tells a handler where in the input the current event comes from.
class Locator
{
public:
    virtual XMLString getPublicId() const = 0;
    virtual XMLString getSystemId() const = 0;
    virtual int getLineNumber() const = 0;
    virtual int getColumnNumber() const = 0;
    virtual ~Locator() = default;
};

} // namespace XML
} // namespace Kivo

#endif
