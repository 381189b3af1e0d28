#ifndef KIVO_XML_ERRORHANDLER_H
#define KIVO_XML_ERRORHANDLER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class SAXException;

// Receives the warnings and errors a reader finds in a document.
class ErrorHandler
{
public:
    virtual void warning(const SAXException& exc) = 0;
    virtual void error(const SAXException& exc) = 0;
    virtual void fatalError(const SAXException& exc) = 0;
    virtual ~ErrorHandler() = default;
};

} // namespace XML
} // namespace Kivo

#endif
