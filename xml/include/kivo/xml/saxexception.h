#ifndef KIVO_XML_SAXEXCEPTION_H
#define KIVO_XML_SAXEXCEPTION_H

#include "kivo/xml/xmlexception.h"
#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class Locator;

KIVO_DECLARE_EXCEPTION(SAXException, XMLException)
// A feature or property identifier the reader does not know.
KIVO_DECLARE_EXCEPTION(SAXNotRecognizedException, SAXException)
// A feature or property the reader knows but cannot set or read as asked.
KIVO_DECLARE_EXCEPTION(SAXNotSupportedException, SAXException)

// An error found in a document, with the position it was found at. The
// message is built from the text and the position, for example
// "Syntax error in 'doc.xml', line 3 column 7".
class SAXParseException : public SAXException
{
public:
    SAXParseException(const std::string& msg, const Locator& loc);
    SAXParseException(const std::string& msg, const Locator& loc, const ::Kivo::Exception& exc);
    SAXParseException(const std::string& msg, const XMLString& publicId, const XMLString& systemId,
                      int lineNumber, int columnNumber);
    SAXParseException(const std::string& msg, const XMLString& publicId, const XMLString& systemId,
                      int lineNumber, int columnNumber, const ::Kivo::Exception& exc);
    SAXParseException(const SAXParseException& exc);
    ~SAXParseException() noexcept override;
    SAXParseException& operator=(const SAXParseException& exc);

    const char* name() const noexcept override;
    const char* className() const noexcept override;
    ::Kivo::Exception* clone() const override;
    void rethrow() const override;

    const XMLString& getPublicId() const { return _publicId; }
    const XMLString& getSystemId() const { return _systemId; }
    int getLineNumber() const { return _lineNumber; }
    int getColumnNumber() const { return _columnNumber; }

protected:
    static std::string buildMessage(const std::string& msg, const XMLString& publicId,
                                    const XMLString& systemId, int lineNumber, int columnNumber);

private:
    XMLString _publicId;
    XMLString _systemId;
    int _lineNumber;
    int _columnNumber;
};

} // namespace XML
} // namespace Kivo

#endif
