#ifndef KIVO_XML_XMLFILTER_H
#define KIVO_XML_XMLFILTER_H

#include "kivo/xml/xmlreader.h"

namespace Kivo
{
namespace XML
{

// A reader that takes its events from a parent reader and passes them on,
// possibly changed, to its own handlers. Filters chain: the parent may be a
// filter itself.
class XMLFilter : public XMLReader
{
public:
    virtual XMLReader* getParent() const = 0;
    virtual void setParent(XMLReader* pParent) = 0;

    ~XMLFilter() override = default;
};

} // namespace XML
} // namespace Kivo

#endif
