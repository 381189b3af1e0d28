/*
 * Gives the SAX callbacks bodies that do nothing, so a subclass overrides just the events it cares
 * about. No state is kept between calls, and error and fatalError return normally, so a handler
 * that must stop on them has to override them and throw.
 */
#include "kivo/xml/defaulthandler.h"

namespace Kivo
{
namespace XML
{

DefaultHandler::DefaultHandler() {}

DefaultHandler::~DefaultHandler() {}

InputSource* DefaultHandler::resolveEntity(const XMLString*, const XMLString&)
{
    // In SAX, a null result leaves the reader to open the entity by its system identifier.
    return nullptr;
}

// Frees nothing, as resolveEntity above hands out no source. A subclass that allocates one there
// must override this too.
void DefaultHandler::releaseInputSource(InputSource*) {}

void DefaultHandler::notationDecl(const XMLString&, const XMLString*, const XMLString*) {}

void DefaultHandler::unparsedEntityDecl(const XMLString&, const XMLString*, const XMLString&,
                                        const XMLString&)
{
}

void DefaultHandler::setDocumentLocator(const Locator*) {}

void DefaultHandler::startDocument() {}

void DefaultHandler::endDocument() {}

void DefaultHandler::startElement(const XMLString&, const XMLString&, const XMLString&, const Attributes&) {}

void DefaultHandler::endElement(const XMLString&, const XMLString&, const XMLString&) {}

void DefaultHandler::characters(const XMLChar[], int, int) {}

void DefaultHandler::ignorableWhitespace(const XMLChar[], int, int) {}

void DefaultHandler::processingInstruction(const XMLString&, const XMLString&) {}

void DefaultHandler::startPrefixMapping(const XMLString&, const XMLString&) {}

void DefaultHandler::endPrefixMapping(const XMLString&) {}

void DefaultHandler::skippedEntity(const XMLString&) {}

void DefaultHandler::warning(const SAXException&) {}

void DefaultHandler::error(const SAXException&) {}

void DefaultHandler::fatalError(const SAXException&) {}

} // namespace XML
} // namespace Kivo
