#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/xmlwriter.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <thread>

// Every allocation through operator new on a thread past its allowance
// fails, as when memory ran out and stays out: destructors and release
// paths that run then must not allocate. Unarmed (-1), allocation is
// malloc's; every form of new and delete is replaced so the two agree.
// The octets allocated on a thread and not yet freed (by the thread) are
// counted, to see what the thread's objects keep.
namespace
{

thread_local long tAllowedAllocations = -1;
thread_local std::size_t tLiveOctets = 0;

void release(void* p) noexcept
{
    if (p)
        tLiveOctets -= malloc_usable_size(p);
    std::free(p);
}

void* allocate(std::size_t size)
{
    if (tAllowedAllocations == 0)
        throw std::bad_alloc();
    if (tAllowedAllocations > 0)
        --tAllowedAllocations;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    tLiveOctets += malloc_usable_size(p);
    return p;
}

void* allocateOrNull(std::size_t size) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

class AllocationLimit
{
public:
    explicit AllocationLimit(long allowed) { tAllowedAllocations = allowed; }
    ~AllocationLimit() { tAllowedAllocations = -1; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull(size);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace
{

using namespace Kivo::XML;

// A nested document of some size: containers inside containers, with
// attributes and text, so a parse cut short leaves a tree to release.
std::string nestedDocument()
{
    std::string xml = "<root xmlns='urn:x'>";
    for (int i = 0; i < 20; ++i)
        xml += "<item n='" + std::to_string(i) + "'><name>entry " + std::to_string(i) +
               "</name><sub><leaf/></sub></item>";
    return xml + "</root>";
}

// Parses with memory running out after each number of allocations in
// turn, until the parse succeeds: every failure is an exception out of the
// parse, never std::terminate from a destructor of the half-built tree.
void parseAsMemoryRunsOut(const std::string& xml)
{
    for (long allowed = 0;; ++allowed)
    {
        try
        {
            AllocationLimit limit(allowed);
            DOMParser parser;
            Kivo::AutoPtr<Document> pDocument(parser.parseString(xml));
            // The whole tree goes while memory is still short.
            pDocument = nullptr;
            break;
        }
        catch (const std::bad_alloc&)
        {
        }
        catch (const Kivo::Exception&)
        {
            // A failure reported by the parser in its own words.
        }
    }
}

TEST(DOMOutOfMemoryTest, AHalfBuiltDocumentIsReleasedWithoutAllocating)
{
    const std::string xml = nestedDocument();
    // The well-behaved case: with memory enough the same document parses.
    {
        DOMParser parser;
        Kivo::AutoPtr<Document> pDocument(parser.parseString(xml));
        int items = 0;
        for (Node* pItem = pDocument->documentElement()->firstChild(); pItem; pItem = pItem->nextSibling())
            ++items;
        EXPECT_EQ(20, items);
    }
    EXPECT_EXIT(
        {
            parseAsMemoryRunsOut(xml);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Writers made one per message leave their parts on the thread for the
// next one; a message with a long namespace URI must not leave it there:
// the thread would keep the room as long as it lives.
TEST(XMLWriterSpareTest, WritersLeaveNoLongTextOnTheirThread)
{
    const std::string longURI = "urn:" + std::string(1 << 20, 'u');
    DOMParser parser;
    Kivo::AutoPtr<Document> pDocument(
        parser.parseString("<a xmlns='urn:a'><b xmlns:long='" + longURI + "' x='1'><c long:y='2'/></b></a>"));
    const struct
    {
        const char* name;
        void (*write)(std::ostream&, const Node*);
    } cases[] = {
        {"DOMWriter", [](std::ostream& out, const Node* pNode) { DOMWriter().writeNode(out, pNode); }},
        {"XMLWriter through a DOMSerializer",
         [](std::ostream& out, const Node* pNode)
         {
             XMLWriter writer(out, 0);
             DOMSerializer serializer;
             serializer.setContentHandler(&writer);
             serializer.serialize(pNode);
         }},
    };
    for (const auto& c : cases)
    {
        std::size_t kept = 0;
        std::thread(
            [&]
            {
                const std::size_t before = tLiveOctets;
                for (int i = 0; i < 3; ++i)
                {
                    std::ostringstream out;
                    c.write(out, pDocument.get());
                    ASSERT_NE(out.str().find(longURI), std::string::npos) << c.name;
                }
                kept = tLiveOctets - before;
            })
            .join();
        EXPECT_LT(kept, longURI.size() / 4) << c.name;
    }
}

// A writer of another encoding takes the parts a writer of UTF-8 left and
// leaves them again, with the UTF-8 encoding it did not need: the next
// writer of UTF-8 is made from them alone.
TEST(XMLWriterSpareTest, AWriterOfAnotherEncodingLeavesThePartsForTheNext)
{
    std::thread(
        []
        {
            std::ostringstream out;
            Kivo::Latin1Encoding latin1;
            {
                XMLWriter writer(out, 0);
            }
            {
                XMLWriter writer(out, 0, "ISO-8859-1", latin1);
            }
            bool allocates = false;
            {
                AllocationLimit none(0);
                try
                {
                    XMLWriter writer(out, 0);
                }
                catch (const std::bad_alloc&)
                {
                    allocates = true;
                }
            }
            EXPECT_FALSE(allocates);
        })
        .join();
}

} // namespace
