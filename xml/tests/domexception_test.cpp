/*
 * Checks the DOM exception classes and the name pool. The exception tests cover code-to-text
 * mapping and whether the concrete class survives clone() and rethrow() through a base pointer.
 * The pool tests cover interning, capacity limits, reuse of memory after release and the exact
 * hash values. Pools are created with new and given up with release(), so names obtained from one
 * are compared before that call.
 */
#include "kivo/xml/domexception.h"
#include "kivo/xml/eventexception.h"
#include "kivo/xml/namepool.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace Kivo::XML;

namespace
{

TEST(DOMExceptionTest, CarriesTheCodeAndItsText)
{
    // Codes 0, 16 and 99 lie outside the known range and share one fallback text, while code()
    // still reports the number given.
    struct Row
    {
        unsigned short code;
        const char* message;
    } rows[] = {
        {0, "Invalid DOM exception code"},
        {1, "Index or size is negative or greater than allowed value"},
        {3, "A node is inserted somewhere it doesn't belong"},
        {8, "An attempt was made to reference a node in a context where it does not exist"},
        {10, "An attempt is made to add an attribute that is already in use elsewhere"},
        {15, "A parameter or an operation is not supported by the underlying object"},
        {16, "Invalid DOM exception code"},
        {99, "Invalid DOM exception code"},
    };
    for (const Row& row : rows)
    {
        DOMException exc(row.code);
        EXPECT_EQ(exc.code(), row.code);
        EXPECT_EQ(exc.message(), row.message);
        // The DOM code is separate from the base class's code: seen as a plain Exception, the
        // object reports 0.
        EXPECT_EQ(static_cast<const Kivo::Exception&>(exc).code(), 0);
        EXPECT_STREQ(exc.name(), "DOMException");
    }
}

// The clone is held through a base pointer, so a rethrow that sliced it would lose the DOM code
// and miss the first handler.
TEST(DOMExceptionTest, KeepsItsClassThroughCloneAndRethrow)
{
    std::unique_ptr<Kivo::Exception> dom(DOMException(8).clone());
    try
    {
        dom->rethrow();
    }
    catch (const DOMException& exc)
    {
        EXPECT_EQ(exc.code(), 8);
        EXPECT_STREQ(exc.className(), "Kivo::XML::DOMException");
    }
    // The same clone can be thrown more than once, and handlers for the XML base class catch it
    // too.
    EXPECT_THROW(dom->rethrow(), XMLException);

    std::unique_ptr<Kivo::Exception> event(EventException(5).clone());
    EXPECT_EQ(event->message(), "Unspecified event type");
    EXPECT_EQ(event->code(), 0);
    EXPECT_STREQ(event->name(), "EventException");
    // Rethrown as its own class, not as the base.
    EXPECT_THROW(event->rethrow(), EventException);
}

// Opens the hash to the tests.
struct ProbePool : NamePool
{
    using NamePool::hash;
};

// Equal triples yield the same object, so addresses are compared rather than contents. The two
// forms of insert share entries, and a different namespace alone makes a new name.
TEST(NamePoolTest, InternsEachTripleOnce)
{
    NamePool* pPool = new NamePool(251);
    const Name& a = pPool->insert("p:a", "urn:u", "a");
    EXPECT_EQ(&pPool->insert("p:a", "urn:u", "a"), &a);
    EXPECT_EQ(&pPool->insert(Name("p:a", "urn:u", "a")), &a);
    const Name& b = pPool->insert("p:a", "urn:v", "a");
    EXPECT_NE(&b, &a);
    EXPECT_EQ(b.namespaceURI(), "urn:v");
    pPool->release();
}

// With room for two names, the third distinct one throws.
TEST(NamePoolTest, OverflowsWhenFull)
{
    NamePool* pPool = new NamePool(2);
    const Name& a = pPool->insert("a", "", "");
    pPool->insert("b", "", "");
    try
    {
        pPool->insert("c", "", "");
        ADD_FAILURE() << "a full pool took another name";
    }
    catch (const Kivo::PoolOverflowException& exc)
    {
        EXPECT_EQ(exc.message(), "XML name pool");
    }
    // Looking up a name already present still works in a full pool.
    EXPECT_EQ(&pPool->insert("a", "", ""), &a);
    pPool->release();
    EXPECT_THROW(new NamePool(1), Kivo::AssertionViolationException);
    // Too many slots to count in memory (the room they take would wrap
    // round to a few bytes): refused, nothing written.
    const unsigned long tooMany = std::numeric_limits<std::size_t>::max() / (sizeof(Name) + 1) + 1;
    // The count is picked so that slots times slot size just passes the largest size. In eight
    // bits with slots of 25 bytes: 255 / 25 + 1 = 11, and 11 * 25 = 275 wraps to 19.
    EXPECT_THROW(new NamePool(tooMany), std::bad_alloc);
}

TEST(NamePoolTest, APoolMadeAfterAnotherIsDestroyedStartsEmpty)
{
    // The second pool takes the first one's room: none of its names stay.
    const std::string longName = "prefix:a-local-name-longer-than-short-strings";
    NamePool* pFirst = new NamePool(2);
    // Same qualified and local names as used in the second pool, with another namespace, so a
    // surviving entry would be noticed.
    pFirst->insert(longName, "urn:first", "a-local-name-longer-than-short-strings");
    pFirst->insert("b", "", "");
    pFirst->release();
    NamePool* pSecond = new NamePool(2);
    const Name& name = pSecond->insert(longName, "urn:second", "a-local-name-longer-than-short-strings");
    EXPECT_EQ(name.namespaceURI(), "urn:second");
    // The first pool had filled both slots. If any still counted as taken, this second insert
    // would overflow.
    EXPECT_EQ(pSecond->insert("c", "", "").qname(), "c");
    pSecond->release();
}

// Pins the hash: h = h * 33 + c over the three parts as if joined, kept to 32 bits. For a, b, c:
// 97 * 33 + 98 = 3299, then 3299 * 33 + 99 = 108966. The signed pair gives -2100, stored as
// 4294965196; unsigned bytes would give 6604.
TEST(NamePoolTest, HashesBytesAsSignedChars)
{
    struct Row
    {
        XMLString qname, uri, localName;
        unsigned long hash;
    } rows[] = {
        {"", "", "", 0},
        {"a", "", "", 97},
        {"ab", "", "", 97 * 33 + 98},
        {"a", "b", "c", (97 * 33 + 98) * 33 + 99},
        // 0xC3 0xA9 count as -61 and -87.
        {"\xC3\xA9", "", "", static_cast<Kivo::UInt32>(-61 * 33 - 87)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProbePool::hash(row.qname, row.uri, row.localName), row.hash) << row.qname;

    // Longer parts, of every length modulo four, against the byte-by-byte
    // sum.
    auto byteByByte = [](std::initializer_list<XMLString> parts)
    {
        // Unsigned, so overflow wraps as defined by the language.
        Kivo::UInt32 h = 0;
        for (const XMLString& part : parts)
            for (char c : part)
                h = h * 33 + static_cast<Kivo::UInt32>(static_cast<signed char>(c));
        return h;
    };
    const XMLString uri = "urn:x-\xC3\xA9t\xFF-some-longer-namespace";
    // Local names run from 3 to 11 bytes and the namespace shrinks from 32 to 24, so both lengths
    // pass through all remainders modulo four.
    for (std::size_t n = 0; n < 9; ++n)
    {
        const XMLString local = uri.substr(n, n + 3);
        EXPECT_EQ(ProbePool::hash("p:" + local, uri.substr(n), local),
                  byteByByte({"p:" + local, uri.substr(n), local}))
            << n;
    }
}

} // namespace
