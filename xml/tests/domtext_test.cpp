/*
 * Checks the nodes that hold character data: edits at byte offsets, splitting, and the events that
 * report a change. The edits run from a table, each on a text node of its own, and a result and a
 * thrown DOM code end up in the same string, so that one comparison covers success and refusal.
 * The splitting test works on one growing list of siblings, so its later steps depend on the
 * earlier ones. The event test uses one recorder for two nodes, whose count at the end shows which
 * of them reported.
 */
#include "domref.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/element.h"
#include "kivo/xml/eventlistener.h"
#include "kivo/xml/mutationevent.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

TEST(CharacterDataTest, EditsByByteOffsets)
{
    Ref<Document> doc = new Document;
    using Edit = std::function<std::string(Text*)>;
    // Offsets and counts are in bytes of the UTF-8 string: the two bytes C3 A9 are one character
    // and give the length 2.
    struct Row
    {
        const char* data;
        const char* what;
        Edit edit;
        std::string expected; // the result, or "!" and the DOM code
    } rows[] = {
        {"abcd", "substring to past the end", [](Text* t) { return t->substringData(2, 100); }, "cd"},
        {"abcd", "substring at the length", [](Text* t) { return t->substringData(4, 1); }, "!1"},
        {"", "substring of nothing", [](Text* t) { return t->substringData(0, 1); }, "!1"},
        {"", "insert into nothing",
         [](Text* t)
         {
             t->insertData(0, "x");
             return t->getData();
         },
         "x"},
        {"abcd", "insert at the length",
         [](Text* t)
         {
             // An insert may go at the length, here 4, while substringData and deleteData refuse
             // that same offset with code 1.
             t->insertData(4, "e");
             return t->getData();
         },
         "abcde"},
        {"abcd", "insert past the length",
         [](Text* t)
         {
             t->insertData(5, "e");
             return t->getData();
         },
         "!1"},
        {"abcd", "delete to past the end",
         [](Text* t)
         {
             // Only the offset must lie inside the data. The count is cut at the end, so "bcd"
             // goes and "a" is left.
             t->deleteData(1, 100);
             return t->getData();
         },
         "a"},
        {"abcd", "delete at the length",
         [](Text* t)
         {
             t->deleteData(4, 1);
             return t->getData();
         },
         "!1"},
        {"abcd", "replace",
         [](Text* t)
         {
             // The new text need not have the length of the old: "bc" goes, "XYZ" takes its place
             // between "a" and "d".
             t->replaceData(1, 2, "XYZ");
             return t->getData();
         },
         "aXYZd"},
        {"abcd", "replace past the length",
         [](Text* t)
         {
             t->replaceData(9, 2, "X");
             return t->getData();
         },
         "!1"},
        {"ab", "append",
         [](Text* t)
         {
             t->appendData("cd");
             return t->getData();
         },
         "abcd"},
        {"\xC3\xA9", "length in bytes", [](Text* t) { return std::to_string(t->length()); }, "2"},
        {"  a b \n", "trimmed", [](Text* t) { return t->trimmedData(); }, "a b"},
        {" \t ", "trimmed to nothing", [](Text* t) { return t->trimmedData(); }, ""},
    };
    for (const Row& row : rows)
    {
        Ref<Text> text = doc->createTextNode(row.data);
        std::string result;
        try
        {
            result = row.edit(text);
        }
        catch (const DOMException& exc)
        {
            result = "!" + std::to_string(exc.code());
            // A refused edit changes nothing.
            EXPECT_EQ(text->getData(), row.data) << row.what;
        }
        EXPECT_EQ(result, row.expected) << row.what;
    }
}

TEST(CharacterDataTest, SplitsText)
{
    Ref<Document> doc = new Document;
    Ref<Element> e = doc->createElement("e");
    Ref<Text> text = doc->createTextNode("abcd");
    e->appendChild(text);
    e->appendChild(fresh(doc->createComment("after")));
    // The tail becomes the next sibling, before the comment that followed the whole text.
    Text* pTail = text->splitText(2);
    EXPECT_EQ(text->getData(), "ab");
    EXPECT_EQ(pTail->getData(), "cd");
    EXPECT_EQ(text->nextSibling(), pTail);
    EXPECT_EQ(pTail->nextSibling()->nodeName(), "#comment");
    EXPECT_EQ(pTail->nodeType(), Node::TEXT_NODE);

    Ref<CDATASection> cdata = doc->createCDATASection("xyz");
    e->appendChild(cdata);
    // Called on the CDATASection type, the split keeps "x" and makes the tail "yz" a CDATA section
    // too.
    CDATASection* pCDATA = cdata->splitText(1);
    EXPECT_EQ(pCDATA->nodeType(), Node::CDATA_SECTION_NODE);
    EXPECT_EQ(pCDATA->getData(), "yz");
    EXPECT_EQ(e->lastChild(), pCDATA);
    // Through a Text reference the tail is plain text.
    Text* pPlain = static_cast<Text*>(cdata.get())->splitText(0);
    EXPECT_EQ(pPlain->nodeType(), Node::TEXT_NODE);
    // The split at 0 left the section empty and put "x" between it and "yz". The pieces are "ab",
    // "cd", "", "x" and "yz"; the comment adds nothing.
    EXPECT_EQ(e->collectText(), "abcdxyz");

    Ref<Text> loose = doc->createTextNode("abcd");
    // The offset 2 lies inside the data and 9 past it, yet both give the hierarchy error: the
    // missing parent counts before the offset does.
    for (unsigned long offset : {2ul, 9ul})
    {
        try
        {
            loose->splitText(offset);
            ADD_FAILURE() << "a detached text node was split";
        }
        catch (const DOMException& exc)
        {
            EXPECT_EQ(exc.code(), DOMException::HIERARCHY_REQUEST_ERR);
        }
    }
    try
    {
        // The first split left "ab" here, so 2 is now the length. The node has a parent, which
        // leaves the offset as the reason to refuse.
        text->splitText(2);
        ADD_FAILURE() << "split at the length";
    }
    catch (const DOMException& exc)
    {
        EXPECT_EQ(exc.code(), DOMException::INDEX_SIZE_ERR);
    }
}

class ChangeRecorder : public EventListener
{
public:
    void handleEvent(Event* evt) override
    {
        // The cast holds because the recorder is registered for DOMCharacterDataModified only;
        // registered for an event of another class it would be wrong.
        MutationEvent* pEvent = static_cast<MutationEvent*>(evt);
        changes.push_back(pEvent->prevValue() + ">" + pEvent->newValue());
    }
    std::vector<std::string> changes;
};

TEST(CharacterDataTest, ReportsChangesWhileEventsAreOn)
{
    Ref<Document> doc = new Document;
    Ref<Comment> comment = doc->createComment("old");
    ChangeRecorder recorder;
    comment->addEventListener(MutationEvent::DOMCharacterDataModified, &recorder, false);
    comment->setData("new");
    comment->setNodeValue("newer");
    doc->suspendEvents();
    // The data changes, but no event goes out and none is delivered later, so the list below ends
    // with "newer".
    comment->setData("quiet");
    doc->resumeEvents();
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"old>new", "new>newer"}));
    EXPECT_EQ(comment->collectText(), "");

    Ref<ProcessingInstruction> pi = doc->createProcessingInstruction("t", "d");
    pi->addEventListener(MutationEvent::DOMCharacterDataModified, &recorder, false);
    pi->setNodeValue("e");
    EXPECT_EQ(pi->getData(), "e");
    EXPECT_EQ(pi->nodeName(), "t");
    // The instruction took its new data without an event, so the count is still that of the
    // comment's two changes.
    EXPECT_EQ(recorder.changes.size(), 2u);
}

} // namespace
