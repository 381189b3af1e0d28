/*
 * Turns parser callbacks into plain strings, appended to one shared vector in the order the calls
 * arrive. Each string starts with a word for the kind of event, followed by its arguments, so a
 * typed value and the same value sent as text stay distinguishable. A test registers the handler
 * with a parser, runs the parse and then compares the vector with an expected list.
 */
#ifndef KIVO_FASTINFOSET_TESTS_RECORDINGHANDLER_H
#define KIVO_FASTINFOSET_TESTS_RECORDINGHANDLER_H

#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/numberformatter.h"
#include "kivo/uuid.h"
#include "kivo/xml/attributes.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{
namespace Test
{

// Records every event as one line of text, so tests compare whole event
// sequences at once.
class RecordingHandler : public FISContentHandler
{
public:
    // Nothing here empties the list, so a handler used for a second parse appends to the events of
    // the first.
    std::vector<std::string> events;

    // The locator is not part of the document's content, so it leaves no entry.
    void setDocumentLocator(const Kivo::XML::Locator*) override {}
    void startDocument() override { events.push_back("startDocument"); }
    void endDocument() override { events.push_back("endDocument"); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes) override
    {
        // Empty arguments keep their separators: an empty uri, local name "r" and an empty qname
        // give "start  r ", with two spaces and a trailing one.
        std::string e = "start " + uri + " " + localName + " " + qname;
        for (int i = 0; i < attributes.getLength(); ++i)
            e += " [" + attributes.getURI(i) + " " + attributes.getQName(i) + "=" + attributes.getValue(i) +
                 "]";
        events.push_back(e);
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        events.push_back("end " + uri + " " + localName + " " + qname);
    }
    // The text begins at ch + start and need not end in a zero; length must not be negative, as
    // the cast would make it huge.
    void characters(const char ch[], int start, int length) override
    {
        events.push_back("chars " + std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void ignorableWhitespace(const char ch[], int start, int length) override
    {
        events.push_back("ws " + std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        events.push_back("pi " + target + " " + data);
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        events.push_back("startPrefix " + prefix + "=" + uri);
    }
    void endPrefixMapping(const std::string& prefix) override { events.push_back("endPrefix " + prefix); }
    void skippedEntity(const std::string& name) override { events.push_back("skipped " + name); }
    // Building the string from pointer and size keeps zero bytes inside the data.
    void binaryData(const char* data, unsigned int size) override
    {
        events.push_back("binary " + std::string(data, size));
    }
    void encodedData(const Kivo::UUID& uuid) override { events.push_back("uuid " + uuid.toString()); }
    void encodedData(double value) override { events.push_back("double " + NumberFormatter::format(value)); }
    void encodedData(float value) override { events.push_back("float " + NumberFormatter::format(value)); }
    void encodedData(bool value) override { events.push_back(value ? "bool true" : "bool false"); }
    void encodedData(Kivo::Int64 value) override
    {
        events.push_back("long " + NumberFormatter::format(value));
    }
    void encodedData(Kivo::Int32 value) override
    {
        events.push_back("int " + NumberFormatter::format(value));
    }
    void encodedData(Kivo::Int16 value) override
    {
        events.push_back("short " + NumberFormatter::format(static_cast<int>(value)));
    }
};

} // namespace Test
} // namespace FastInfoset
} // namespace Kivo

#endif
