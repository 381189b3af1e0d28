#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

// Every allocation through operator new on a thread past its allowance
// fails, as when memory ran out and stays out: destructors and release
// paths that run then must not allocate. Unarmed (-1), allocation is
// malloc's; every form of new and delete is replaced so the two agree.
namespace
{

thread_local long tAllowedAllocations = -1;

void* allocate(std::size_t size)
{
    if (tAllowedAllocations == 0)
        throw std::bad_alloc();
    if (tAllowedAllocations > 0)
        --tAllowedAllocations;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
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
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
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

} // namespace
