/*
 * Puts a filter between a scripted reader and an event log and compares the recorded tokens with
 * the expected ones. The pass-through filter has to hand events on unchanged, register with its
 * parent at the parse and use the parent's features and properties. The whitespace filter has to
 * drop whitespace-only runs and keep the lexical handler for itself. The reader ignores the
 * document's content, so the parse arguments only show which form reached it.
 */
#include "kivo/exception.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xml/whitespacefilter.h"
#include "kivo/xml/xmlfilterimpl.h"
#include "saxscript.h"

#include <gtest/gtest.h>

using namespace Kivo::XML;
using Testing::EventCase;
using Testing::EventLog;
using Testing::Events;
using Testing::ScriptedReader;

namespace
{

// Runs the events through a filter over a scripted reader into a log,
// which is registered as the filter's content, DTD and lexical handler.
template <class Filter> std::string filtered(const Events& events)
{
    ScriptedReader reader;
    reader.setEvents(events);
    Filter filter(&reader);
    EventLog log;
    filter.setContentHandler(&log);
    filter.setDTDHandler(&log);
    // The pass-through filter gives this handler to its parent, while the whitespace filter keeps
    // it and stands in between. The same call therefore works for both.
    filter.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&log));
    filter.parseMemoryNP("x", 1);
    // An EXPECT, because the ASSERT forms return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_EQ(reader.lastParse(), "memory:x");
    return log.str();
}

TEST(XMLFilterTest, PassesEveryEventThroughUnchanged)
{
    // The tokens reach the log by three routes: the notation as a DTD event, the DTD's bounds,
    // comment and CDATA marks as lexical events, the others as content events.
    Events events = {"dtd:d", "notation:n", "enddtd", "?t d", "^p=urn:p", "<a", "' x ",
                     "~ ",    "&e",         "!c",     "[",    "'y",       "]",  "/a"};
    EXPECT_EQ(filtered<XMLFilterImpl>(events), "startdoc|" + Testing::join(events) + "|enddoc");
}

TEST(XMLFilterTest, RegistersItselfWithTheParentAtEveryParse)
{
    ScriptedReader reader;
    EventLog before;
    reader.setContentHandler(&before);
    XMLFilterImpl filter(&reader);
    // Constructing the filter leaves the parent's handlers alone; they are replaced only at the
    // parse.
    EXPECT_EQ(reader.getContentHandler(), &before);

    // Without handlers of its own the filter swallows the document.
    reader.setEvents({"<a", "'x", "/a"});
    filter.parse(XMLString("doc.xml"));
    EXPECT_EQ(reader.lastParse(), "uri:doc.xml");
    EXPECT_TRUE(before.events.empty());
    // The filter has several handler bases, so the comparison needs the address of the matching
    // one.
    EXPECT_EQ(reader.getContentHandler(), static_cast<ContentHandler*>(&filter));
    EXPECT_EQ(reader.getDTDHandler(), static_cast<DTDHandler*>(&filter));
    EXPECT_EQ(reader.getEntityResolver(), static_cast<EntityResolver*>(&filter));
    EXPECT_EQ(reader.getErrorHandler(), static_cast<ErrorHandler*>(&filter));

    // A handler set after the first parse serves the next one.
    EventLog after;
    filter.setContentHandler(&after);
    // The cast selects the InputSource overload; the scripted reader does not look at the pointer.
    filter.parse(static_cast<InputSource*>(nullptr));
    EXPECT_EQ(after.str(), "startdoc|<a|'x|/a|enddoc");
}

TEST(XMLFilterTest, FeaturesAndPropertiesAreTheParents)
{
    // A filter without a parent has nobody to ask: features and properties are not recognised, and
    // a parse fails on the missing parent.
    XMLFilterImpl orphan;
    EXPECT_THROW(orphan.getFeature(XMLReader::FEATURE_NAMESPACES), SAXNotRecognizedException);
    EXPECT_THROW(orphan.setFeature(XMLReader::FEATURE_NAMESPACES, true), SAXNotRecognizedException);
    EXPECT_THROW(orphan.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER), SAXNotRecognizedException);
    EXPECT_THROW(orphan.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, nullptr), SAXNotRecognizedException);
    EXPECT_THROW(orphan.parse(XMLString("doc.xml")), Kivo::NullPointerException);

    ScriptedReader reader;
    XMLFilterImpl filter;
    filter.setParent(&reader);
    EXPECT_EQ(filter.getParent(), &reader);
    // The reader starts with this feature on, so reading false from it proves that the call went
    // through.
    filter.setFeature(XMLReader::FEATURE_NAMESPACES, false);
    EXPECT_FALSE(reader.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_FALSE(filter.getFeature(XMLReader::FEATURE_NAMESPACES));

    // The lexical handler goes to the parent, whose comments then pass the
    // pass-through filter by.
    EventLog lexical;
    filter.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&lexical));
    EXPECT_EQ(reader.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER),
              static_cast<LexicalHandler*>(&lexical));
    reader.setEvents({"!c"});
    filter.parseMemoryNP("", 0);
    // No startdoc or enddoc appears, because the log is registered for lexical events only.
    EXPECT_EQ(lexical.str(), "!c");
}

TEST(WhitespaceFilterTest, DropsWhitespaceOnlyRunsBetweenMarkup)
{
    // Whitespace is held until the run proves to be text or ends. Held "\n  " followed by "word"
    // comes out as one event, "\n  word", whereas whitespace after text passes at once as its own
    // event. A skipped entity does not end the run: it is delivered first and the held space then
    // joins the next text. Markup, comments and entity bounds discard what is held. Whitespace in
    // CDATA is kept, and the UTF-8 no-break space counts as text.
    const EventCase cases[] = {
        {"indentation", {"<a", "'\n  ", "<b", "'\r\n\t", "/b", "' ", "/a"}, "<a|<b|/b|/a"},
        {"leading whitespace kept", {"<a", "'\n  ", "'word", "/a"}, "<a|'\n  word|/a"},
        {"trailing whitespace kept", {"<a", "'x", "' \n", "/a"}, "<a|'x|' \n|/a"},
        {"whitespace-only CDATA", {"<a", "[", "'  ", "]", "/a"}, "<a|[|'  |]|/a"},
        {"ignorable whitespace", {"<a", "~  ", "'x", "/a"}, "<a|'x|/a"},
        {"held past a skipped entity", {"<a", "' ", "&e", "'x", "/a"}, "<a|&e|' x|/a"},
        {"dropped at markup", {"<a", "' ", "&e", "' ", "/a"}, "<a|&e|/a"},
        {"comments and entities end a run",
         {"<a", "' ", "!c", "' ", "+e", "' ", "-e", "' ", "/a"},
         "<a|!c|+e|-e|/a"},
        {"processing instructions too", {"<a", "' ", "?t d", "' ", "/a"}, "<a|?t d|/a"},
        {"other whitespace is text", {"<a", "'\xC2\xA0", "/a"}, "<a|'\xC2\xA0|/a"},
        {"DTD events pass", {"dtd:d", "enddtd", "<a", "/a"}, "dtd:d|enddtd|<a|/a"},
    };
    for (const EventCase& c : cases)
        EXPECT_EQ(filtered<WhitespaceFilter>(c.events), "startdoc|" + std::string(c.expected) + "|enddoc")
            << c.what;
}

TEST(WhitespaceFilterTest, TakesTheLexicalHandlerPropertyItself)
{
    ScriptedReader reader;
    WhitespaceFilter filter(&reader);
    EventLog log;
    filter.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&log));
    EXPECT_EQ(filter.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER), static_cast<LexicalHandler*>(&log));
    // Until a parse the parent knows nothing of the handler.
    EXPECT_EQ(reader.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER), nullptr);
    try
    {
        filter.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, XMLString("x"));
        FAIL() << "a string value was taken";
    }
    catch (const SAXNotSupportedException& exc)
    {
        // The message must name the property, so the text is compared and not just the exception
        // type.
        EXPECT_EQ(exc.message(),
                  "property does not take a string value: " + XMLReader::PROPERTY_LEXICAL_HANDLER);
    }
    // At the parse the filter stands between the parent and the handler.
    filter.parseMemoryNP("", 0);
    EXPECT_EQ(reader.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER), static_cast<LexicalHandler*>(&filter));
}

} // namespace
