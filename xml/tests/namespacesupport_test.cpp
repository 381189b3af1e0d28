/*
 * Checks how XML qualified names are split and compared, and how prefix bindings are scoped by
 * nested contexts. Each namespace case builds its own object, which starts with one base context
 * holding the two reserved prefixes. The earlier cases pin single rules with fixed inputs; the
 * last drives the object and a plain vector of maps through the same random steps and compares
 * their lookups after each one. A declaration needs an open context, so once the base has been
 * popped a reset must come before the next declaration.
 */
#include "kivo/exception.h"
#include "kivo/xml/name.h"
#include "kivo/xml/namespacesupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

using namespace Kivo::XML;

namespace
{

TEST(NameTest, SplitsAtTheFirstColon)
{
    struct Row
    {
        XMLString qname, prefix, localName;
    } rows[] = {
        {"a", "", "a"}, {"p:a", "p", "a"}, {"p:a:b", "p", "a:b"}, {":a", "", "a"}, {"", "", ""},
    };
    for (const Row& row : rows)
    {
        // The junk values prove that split overwrites both outputs, even where the expected part
        // is empty, as the prefix is for "a".
        XMLString prefix = "junk", localName = "junk";
        Name::split(row.qname, prefix, localName);
        EXPECT_EQ(prefix, row.prefix);
        EXPECT_EQ(localName, row.localName);
        EXPECT_EQ(Name::prefix(row.qname), row.prefix);
        EXPECT_EQ(Name::localName(row.qname), row.localName);
    }
    // Given a qname alone, the constructor does not derive a local name; given a URI too, it
    // splits the qname, so "p:a" yields "a".
    EXPECT_EQ(Name("p:a").localName(), "");
    EXPECT_EQ(Name("p:a", "urn:u").localName(), "a");
    EXPECT_EQ(Name("p:a", "urn:u").prefix(), "p");
}

TEST(NameTest, MatchesLooselyAsEndTagsDo)
{
    Name name("p:a", "urn:u", "a");
    // Equal qnames are enough for a match, even when the other side gives no URI or local name.
    EXPECT_TRUE(name.looselyEquals("p:a", "", ""));
    EXPECT_TRUE(name.looselyEquals("", "urn:u", "a"));
    // The prefixes differ, but URI and local name agree, and that pair also makes a match.
    EXPECT_TRUE(name.looselyEquals("q:a", "urn:u", "a"));
    EXPECT_FALSE(name.looselyEquals("", "urn:v", "a"));
    // Empty parts never count as agreement: two empty qnames do not match, nor does an equal URI
    // when both local names are empty.
    EXPECT_FALSE(Name("").looselyEquals("", "", ""));
    EXPECT_FALSE(Name("x", "urn:u", "").looselyEquals("", "urn:u", ""));
    EXPECT_TRUE(name.equals(Name("p:a", "urn:u", "a")));
    // Unlike the loose form, equals compares the local name even though qname and URI already
    // agree.
    EXPECT_FALSE(name.equals("p:a", "urn:u", ""));
    Name other("b");
    other.swap(name);
    EXPECT_EQ(name.qname(), "b");
    EXPECT_EQ(other.namespaceURI(), "urn:u");
}

TEST(NamespaceSupportTest, StartsWithTheReservedPrefixes)
{
    NamespaceSupport ns;
    EXPECT_EQ(ns.getURI("xml"), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(ns.getURI("xmlns"), "http://www.w3.org/2000/xmlns/");
    EXPECT_EQ(ns.getPrefix(NamespaceSupport::XML_NAMESPACE), "xml");
    // An unbound prefix gives an empty string rather than an error.
    EXPECT_EQ(ns.getURI(""), "");
    NamespaceSupport::PrefixSet prefixes;
    ns.getDeclaredPrefixes(prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"xml", "xmlns"}));
}

TEST(NamespaceSupportTest, ScopesDeclarationsByContext)
{
    NamespaceSupport ns;
    EXPECT_TRUE(ns.declarePrefix("p", "A"));
    // A prefix can be declared once per context; the second attempt is refused and leaves "A" in
    // place.
    EXPECT_FALSE(ns.declarePrefix("p", "B"));
    EXPECT_EQ(ns.getURI("p"), "A");
    ns.pushContext();
    // The same prefix is accepted here because the new context has no binding of its own for it
    // yet.
    EXPECT_TRUE(ns.declarePrefix("p", "B"));
    EXPECT_TRUE(ns.declarePrefix("", "B"));
    EXPECT_EQ(ns.getURI("p"), "B");
    // An outer binding is still found, though an inner one shadows it.
    EXPECT_EQ(ns.getPrefix("A"), "p");
    // Within a context the empty prefix comes first.
    EXPECT_EQ(ns.getPrefix("B"), "");
    EXPECT_TRUE(ns.isMapped("B"));
    NamespaceSupport::PrefixSet prefixes;
    // The empty prefix is bound to "B" as well, but getPrefixes leaves it out; only getPrefix can
    // report it.
    ns.getPrefixes("B", prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"p"}));
    ns.getPrefixes(prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"p", "xml", "xmlns"}));
    ns.popContext();
    EXPECT_EQ(ns.getURI("p"), "A");
    EXPECT_FALSE(ns.isMapped("B"));

    ns.pushContext();
    // The current context is empty, so this removal reaches through to the binding in the base
    // context. That was the last one for "p", hence the refusal on the second call.
    EXPECT_TRUE(ns.undeclarePrefix("p"));
    EXPECT_FALSE(ns.undeclarePrefix("p"));
    EXPECT_EQ(ns.getURI("p"), "");

    ns.popContext();
    // The first pop closes the context pushed above, this one removes the base. With no context
    // left, declarePrefix throws until reset builds a new base.
    ns.popContext();
    EXPECT_THROW(ns.declarePrefix("q", "C"), Kivo::AssertionViolationException);
    ns.reset();
    EXPECT_EQ(ns.getURI("xml"), NamespaceSupport::XML_NAMESPACE);
}

TEST(NamespaceSupportTest, ResetForgetsEveryDeclaration)
{
    // Whatever was declared, undeclared or left open, a reset leaves what a
    // new object starts with.
    const std::vector<std::function<void(NamespaceSupport&)>> histories = {
        [](NamespaceSupport&) {},
        [](NamespaceSupport& ns)
        {
            ns.pushContext();
            ns.declarePrefix("p", "A");
            ns.pushContext();
            ns.declarePrefix("", "B");
        },
        [](NamespaceSupport& ns) { ns.declarePrefix("p", "A"); },
        [](NamespaceSupport& ns) { ns.undeclarePrefix("xmlns"); },
        [](NamespaceSupport& ns)
        {
            // The removal comes first because a prefix still bound in the current context cannot
            // be declared again.
            ns.undeclarePrefix("xml");
            ns.declarePrefix("xml", "A");
        },
        [](NamespaceSupport& ns)
        {
            ns.undeclarePrefix("xml");
            // Binds the reserved URI to another prefix, so a leftover entry would show up as "q"
            // when getPrefix is asked for that URI below.
            ns.declarePrefix("q", NamespaceSupport::XML_NAMESPACE);
        },
        [](NamespaceSupport& ns)
        {
            // Pops the base itself, so the context pushed next lacks the reserved bindings and
            // reset has to bring them back.
            ns.popContext();
            ns.pushContext();
            ns.declarePrefix("p", "A");
        },
    };
    for (std::size_t i = 0; i < histories.size(); ++i)
    {
        SCOPED_TRACE(i);
        NamespaceSupport ns;
        histories[i](ns);
        ns.reset();
        NamespaceSupport::PrefixSet prefixes;
        ns.getPrefixes(prefixes);
        EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"xml", "xmlns"}));
        ns.getDeclaredPrefixes(prefixes);
        EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"xml", "xmlns"}));
        EXPECT_EQ(ns.getURI("xml"), NamespaceSupport::XML_NAMESPACE);
        EXPECT_EQ(ns.getURI("xmlns"), NamespaceSupport::XMLNS_NAMESPACE);
        EXPECT_EQ(ns.getPrefix(NamespaceSupport::XML_NAMESPACE), "xml");
        EXPECT_EQ(ns.getPrefix(NamespaceSupport::XMLNS_NAMESPACE), "xmlns");
        for (const char* prefix : {"p", "q", ""})
            EXPECT_EQ(ns.getURI(prefix), "");
        EXPECT_FALSE(ns.isMapped("A"));
        EXPECT_FALSE(ns.isMapped("B"));
        // The base context is the only one: a second pop leaves none.
        ns.popContext();
        EXPECT_THROW(ns.declarePrefix("r", "C"), Kivo::AssertionViolationException);
    }
}

TEST(NamespaceSupportTest, ProcessesNames)
{
    NamespaceSupport ns;
    ns.declarePrefix("p", "A");
    struct Row
    {
        bool withDefault;
        XMLString qname;
        bool isAttribute;
        bool result;
        XMLString uri, localName;
    } rows[] = {
        {false, "q:e", false, false, "", "e"}, {false, "p:e", true, true, "A", "e"},
        {false, "e", false, true, "", "e"},    {true, "e", false, true, "D", "e"},
        {true, "e", true, true, "", "e"},
    };
    for (const Row& row : rows)
    {
        // A context per row confines the default namespace to that row, while "p" stays visible
        // from the base.
        ns.pushContext();
        if (row.withDefault)
            ns.declarePrefix("", "D");
        XMLString uri = "junk", localName;
        EXPECT_EQ(ns.processName(row.qname, uri, localName, row.isAttribute), row.result) << row.qname;
        EXPECT_EQ(uri, row.uri) << row.qname;
        EXPECT_EQ(localName, row.localName);
        ns.popContext();
    }
}

// The lookups answer as a plain walk over the contexts, innermost first,
// would, through any sequence of pushes, pops, declarations and removals.
TEST(NamespaceSupportTest, LookupsAgreeWithAWalkOverTheContexts)
{
    using Context = std::map<XMLString, XMLString>;
    // The back of the vector is the innermost context, so reverse iteration walks outwards from
    // it.
    std::vector<Context> model(1);
    model[0] = {{"xml", NamespaceSupport::XML_NAMESPACE}, {"xmlns", NamespaceSupport::XMLNS_NAMESPACE}};
    NamespaceSupport ns;

    const XMLString prefixes[] = {"", "a", "b", "c"};
    const XMLString uris[] = {"urn:1", "urn:2", "urn:3"};
    // The fixed seed repeats the same sequence on each run, so a reported step number can be
    // reached again.
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step)
    {
        const XMLString& prefix = prefixes[random() % 4];
        const XMLString& uri = uris[random() % 3];
        // Values 3 and 4 both fall to the default branch, which makes declarations about twice as
        // frequent as each other operation.
        switch (random() % 5)
        {
        case 0:
            ns.pushContext();
            model.emplace_back();
            break;
        case 1:
            // The base context is kept, since a later declaration would throw without it.
            if (model.size() > 1)
            {
                ns.popContext();
                model.pop_back();
            }
            break;
        case 2:
        {
            bool removed = false;
            // Only the innermost binding is erased. With "a" bound in both the base and an inner
            // context, the inner one goes and the base one becomes visible again.
            for (auto it = model.rbegin(); it != model.rend() && !removed; ++it)
                removed = it->erase(prefix) > 0;
            ASSERT_EQ(ns.undeclarePrefix(prefix), removed);
            break;
        }
        default:
            // emplace inserts only when the key is absent, so its flag is false for a repeated
            // prefix, just as declarePrefix reports it.
            ASSERT_EQ(ns.declarePrefix(prefix, uri), model.back().emplace(prefix, uri).second);
        }

        for (const XMLString& p : prefixes)
        {
            XMLString expected;
            // An empty expected means nothing found yet. A binding to an empty URI is therefore
            // held as "?" to end the walk, and turned back into an empty string for the
            // comparison.
            for (auto it = model.rbegin(); it != model.rend() && expected.empty(); ++it)
            {
                auto found = it->find(p);
                if (found != it->end())
                    expected = found->second.empty() ? "?" : found->second;
            }
            ASSERT_EQ(ns.getURI(p), expected == "?" ? "" : expected) << "step " << step;
        }
        NamespaceSupport::PrefixSet all;
        for (const XMLString& u : uris)
        {
            // A pointer tells "no prefix" from "the empty prefix", for which getPrefix gives the
            // same empty string; isMapped separates them. The map's sorted order settles ties
            // within a context: with "a" and "b" both bound to "urn:1", "a" is expected. Shadowed
            // bindings count too.
            const XMLString* first = nullptr;
            NamespaceSupport::PrefixSet bound;
            for (auto it = model.rbegin(); it != model.rend(); ++it)
            {
                for (const auto& binding : *it)
                {
                    if (binding.second != u)
                        continue;
                    if (!first)
                        first = &binding.first;
                    if (!binding.first.empty())
                        bound.insert(binding.first);
                }
            }
            ASSERT_EQ(ns.isMapped(u), first != nullptr) << "step " << step;
            ASSERT_EQ(ns.getPrefix(u), first ? *first : "") << "step " << step;
            NamespaceSupport::PrefixSet found;
            ns.getPrefixes(u, found);
            ASSERT_EQ(found, bound) << "step " << step;
        }
        for (const Context& context : model)
            for (const auto& binding : context)
                if (!binding.first.empty())
                    all.insert(binding.first);
        NamespaceSupport::PrefixSet found;
        ns.getPrefixes(found);
        ASSERT_EQ(found, all) << "step " << step;
        // Reusing the filled set shows that the call replaces old contents instead of adding to
        // them.
        ns.getDeclaredPrefixes(found);
        NamespaceSupport::PrefixSet declared;
        // Only the innermost context counts here, and the empty prefix is included, unlike in
        // getPrefixes.
        for (const auto& binding : model.back())
            declared.insert(binding.first);
        ASSERT_EQ(found, declared) << "step " << step;
    }
}

} // namespace
