/*
 * Drives the iterators that check a series of element names against a content model. A particle's
 * iterator() gives an OrderIterator; next() consumes one name or throws, and close() checks that
 * the required parts were present. One table test runs whole series of names through several
 * models and compares the exact messages. The remaining tests look at single iterators between the
 * calls, with end(), canClose(), validNexts() and reset(). No schema is registered here, since
 * these models hold no references.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/choice.h"
#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/sequenceiterator.h"

#include "modelfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::element;

namespace {

const unsigned UNBOUNDED = OrderContent::UNBOUNDED;

// Feeds the names to a fresh iterator of the particle, then closes it;
// returns "ok" or the message of the first IllegalOrderException.
std::string run(const Content& particle, const std::vector<std::string>& names, bool close = true)
{
    // Each call starts its own iterator, so rows of the table can share a particle without one run
    // affecting the next.
    OrderIterator it = particle.iterator();
    try
    {
        // The first refused name ends the run, so names after it are not looked at and close() is
        // not reached.
        for (const std::string& name : names)
            it.next(name);
        if (close)
            it.close();
        return "ok";
    }
    catch (const IllegalOrderException& exc)
    {
        return exc.message();
    }
}

// Offers no maximum, because a Sequence with a maximum of 2 can be built but refuses to give an
// iterator.
AutoPtr<Sequence> sequenceOf(std::initializer_list<AutoPtr<OrderContent>> children, unsigned minOccurs = 1)
{
    AutoPtr<Sequence> pSequence = new Sequence("", minOccurs, 1);
    for (const auto& pChild : children)
        pSequence->add(pChild);
    return pSequence;
}

AutoPtr<Choice> choiceOf(std::initializer_list<AutoPtr<OrderContent>> children, unsigned minOccurs,
                         unsigned maxOccurs)
{
    AutoPtr<Choice> pChoice = new Choice("", minOccurs, maxOccurs);
    for (const auto& pChild : children)
        pChoice->add(pChild);
    return pChoice;
}

// Returns the element as OrderContent, so that elements, wildcards and nested sequences can stand
// side by side in one initializer list.
AutoPtr<OrderContent> el(const std::string& name, unsigned minOccurs = 1, unsigned maxOccurs = 1)
{
    return element(name, minOccurs, maxOccurs);
}

AutoPtr<OrderContent> any(unsigned minOccurs, unsigned maxOccurs)
{
    return new Any("", minOccurs, maxOccurs, "##any", Any::PROCESS_LAX);
}

} // namespace

// Each row pairs a model with the names fed to it and the expected result: "ok" or the exact
// message. An error can come from next(), for a name that does not fit, or from close(), for a
// name that is missing.
TEST(ContentIterators, AcceptAndRejectSequencesOfNames)
{
    AutoPtr<OrderContent> pOptionalTwice = el("e", 0, 2);
    AutoPtr<Sequence> pRequiredA = sequenceOf({el("a"), el("b")});
    AutoPtr<Sequence> pOptionalA = sequenceOf({el("a", 0, 1), el("b")});
    AutoPtr<Choice> pXorY = choiceOf({el("x"), el("y")}, 1, 1);
    // Range 2..3: a single y leaves one round missing at close(), x y x fits, and a fourth name
    // goes over the maximum.
    AutoPtr<Choice> pRepeated = choiceOf({el("x"), el("y")}, 2, 3);
    // Takes a and b in either order, but each exactly once: a repeated a is one too many, and a
    // alone leaves b missing.
    AutoPtr<All> pAll = new All("", 1);
    pAll->add(AutoPtr<Element>(element("a")));
    pAll->add(AutoPtr<Element>(element("b")));
    // With a, p, q, z the wildcard is full after p and q, so z reaches its element. With a, z the
    // wildcard takes z as its first name, and close() then finds the element z missing.
    AutoPtr<Sequence> pWithAny = sequenceOf({el("a"), any(0, 2), el("z")});

    const struct
    {
        // A plain reference, so the pointers above have to live until the loop is done.
        const Content& particle;
        std::vector<std::string> names;
        const char* outcome;
    } rows[] = {
        {*pOptionalTwice, {}, "ok"},
        {*pOptionalTwice, {"e", "e"}, "ok"},
        {*pOptionalTwice, {"e", "e", "e"}, "MaxOccurs violated for element e"},
        {*pOptionalTwice, {"f"}, "Illegal element f"},
        {*pRequiredA, {"a", "b"}, "ok"},
        {*pRequiredA, {"b"}, "MinOccurs violated for element a"},
        {*pRequiredA, {"a"}, "MinOccurs violated for element b"},
        {*pRequiredA, {"a", "b", "c"}, "Element not found:c"},
        {*pOptionalA, {"b"}, "ok"},
        {*pXorY, {"x"}, "ok"},
        {*pXorY, {"x", "y"}, "MaxOccurs exceeded for choice"},
        {*pXorY, {"z"}, "Element not found in choice: z"},
        {*pXorY, {}, "MinOccurs exceeded for choice"},
        {*pRepeated, {"x", "y", "x"}, "ok"},
        {*pRepeated, {"y"}, "MinOccurs exceeded for choice"},
        {*pRepeated, {"x", "y", "x", "y"}, "MaxOccurs exceeded for choice"},
        {*pAll, {"b", "a"}, "ok"},
        {*pAll, {"a", "b", "a"}, "MaxOccurs violated for element a"},
        {*pAll, {"a", "c"}, "AllIterator: c"},
        {*pAll, {"a"}, "MinOccurs violated for element b"},
                // The wildcard takes every name while it may: z never reaches its
        // element. Valid schemas avoid such ambiguous models.
        {*pWithAny, {"a", "z"}, "MinOccurs violated for element z"},
        {*pWithAny, {"a", "p", "q", "z"}, "ok"},
    };
    for (const auto& row : rows)
    {
        // Joins the names to show which row failed; {"a", "b"} prints as "a b ".
        std::string names;
        for (const auto& name : row.names)
            names += name + " ";
        EXPECT_EQ(row.outcome, run(row.particle, row.names)) << "names: " << names;
    }
}

// With the range 0..2 the element may be closed before any name, and reaches its end after two.
TEST(ElementIterator, ReturnsTheElementAndCountsOccurrences)
{
    AutoPtr<ElementImpl> pElement = element("e", 0, 2);
    OrderIterator it = pElement->iterator();
    EXPECT_EQ(std::set<std::string>{"e"}, it.validNexts());
    EXPECT_TRUE(it.canClose());
    // next() returns the matched element itself, so a caller can go on to its type.
    EXPECT_EQ(pElement.get(), it.next("e").get());
    it.next("e");
    EXPECT_TRUE(it.end());
    EXPECT_TRUE(it.validNexts().empty());
    // Puts the count back to zero; the close() that follows succeeds because the minimum is 0.
    it.reset();
    EXPECT_FALSE(it.end());
    it.close();
    EXPECT_TRUE(it.closed());
    EXPECT_FALSE(it.validNext("e")) << "a closed element accepts nothing more";
    // Resetting also reopens a closed iterator.
    it.reset();
    EXPECT_FALSE(it.closed());
}

// Both children are required, so the iterator cannot be closed at the start and reaches its end
// after b. A name offered past the end throws and leaves the iterator at the end.
TEST(SequenceIterator, EndAndCanCloseAtTheEdges)
{
    AutoPtr<Sequence> pSequence = sequenceOf({el("a"), el("b")});
    OrderIterator it = pSequence->iterator();
    EXPECT_FALSE(it.canClose());
    EXPECT_FALSE(it.end());
    it.next("a");
    it.next("b");
    EXPECT_TRUE(it.end());
    EXPECT_TRUE(it.validNexts().empty());
    EXPECT_THROW(it.next("c"), IllegalOrderException);
    EXPECT_TRUE(it.end()) << "past the last child";

    // A minimum of 0 lets the whole sequence be left out although its children are required.
    // Closing it untouched also puts it at the end.
    AutoPtr<Sequence> pOptional = sequenceOf({el("a"), el("b")}, 0);
    OrderIterator optional = pOptional->iterator();
    EXPECT_TRUE(optional.canClose());
    optional.close();
    EXPECT_TRUE(optional.end());

    // The same children with a minimum of 1: closing without any name throws.
    OrderIterator fresh = pSequence->iterator();
    EXPECT_THROW(fresh.close(), IllegalOrderException);

    AutoPtr<Sequence> pRepeated = new Sequence("", 0, 2);
    EXPECT_THROW(pRepeated->iterator(), Kivo::AssertionViolationException);
}

// validNexts() collects names up to and including the first required child: a and b are optional,
// c is required, so d is not listed. After b, the skipped a is behind the iterator and b is used
// up, which leaves c.
TEST(SequenceIterator, ValidNextsRunThroughOptionalChildren)
{
    AutoPtr<Sequence> pSequence = sequenceOf({el("a", 0, 1), el("b", 0, 1), el("c"), el("d")});
    OrderIterator it = pSequence->iterator();
    EXPECT_EQ((std::set<std::string>{"a", "b", "c"}), it.validNexts());
    it.next("b");
    EXPECT_EQ((std::set<std::string>{"c"}), it.validNexts());
}

// A branch with the range 0..0 can take no name, so offering it as a valid next would mislead the
// caller.
TEST(ChoiceIterator, BranchesThatExpectNothingAreLeftOut)
{
    AutoPtr<Choice> pChoice = choiceOf({el("never", 0, 0), el("x")}, 1, 1);
    OrderIterator it = pChoice->iterator();
    EXPECT_EQ(std::set<std::string>{"x"}, it.validNexts());

    // A choice without branches counts as complete even with a minimum of 1, since no name could
    // ever satisfy it.
    AutoPtr<Choice> pEmpty = new Choice("", 1, 1);
    OrderIterator empty = pEmpty->iterator();
    EXPECT_TRUE(empty.end());
    EXPECT_TRUE(empty.canClose());
    EXPECT_THROW(empty.next("x"), IllegalOrderException);
    empty.close();
}

TEST(ChoiceIterator, CurrentSequenceBranchContinuesAndResetAllowsAnotherBranch)
{
    AutoPtr<Choice> pChoice = choiceOf({sequenceOf({el("a"), el("b")}), el("y")}, 1, 1);
    OrderIterator it = pChoice->iterator();
    it.next("a");
    // end() is already true after a, because the one permitted branch has been started, yet that
    // branch still takes b. For a choice, end() therefore does not mean that next() would throw.
    EXPECT_TRUE(it.end());
    it.next("b");
    // Another branch would need a second round, which the maximum of 1 forbids; reset() gives that
    // round back.
    EXPECT_THROW(it.next("y"), IllegalOrderException);
    it.reset();
    it.next("y");
    it.close();
}

// The wildcard has no names to list, so validNexts() shows "*" as a placeholder while next() takes
// any name and returns the wildcard particle.
TEST(AnyIterator, AcceptsAnyNameUpToItsMaximum)
{
    AutoPtr<OrderContent> pAny = any(2, 3);
    OrderIterator it = pAny->iterator();
    EXPECT_TRUE(it.validNext("whatever"));
    EXPECT_EQ(std::set<std::string>{"*"}, it.validNexts());
    EXPECT_EQ(pAny.get(), it.next("p").get());
    EXPECT_FALSE(it.canClose());
    it.close();
    EXPECT_TRUE(it.end());
    // Once closed, the wildcard takes nothing more, although its maximum of 3 was not reached.
    EXPECT_THROW(it.next("q"), IllegalOrderException);

    // A sequence lists the wildcard as "*" but still hands it any name.
    AutoPtr<Sequence> pSequence = sequenceOf({any(1, 1)});
    OrderIterator seq = pSequence->iterator();
    // Asking validNext() before next() would turn away names that the wildcard in this sequence
    // does take.
    EXPECT_FALSE(seq.validNext("name"));
    EXPECT_TRUE(seq.validNext("*"));
    seq.next("name");
}

// An OrderIterator is a handle: copying it does not copy the position, so advancing the copy moves
// the original too.
TEST(OrderIterator, CopiesShareStateAndEmptyHandlesThrow)
{
    AutoPtr<Sequence> pSequence = sequenceOf({el("a"), el("b")});
    OrderIterator it = pSequence->iterator();
    OrderIterator copy = it;
    copy.next("a");
    EXPECT_EQ(std::set<std::string>{"b"}, it.validNexts());

    // A handle without an iterator behind it reports its end, so a loop on end() stops at once;
    // the other calls tried here throw.
    OrderIterator empty;
    EXPECT_TRUE(empty.end());
    EXPECT_THROW(empty.next("a"), Kivo::NullPointerException);
    EXPECT_THROW(empty.close(), Kivo::NullPointerException);
    EXPECT_THROW(empty.canClose(), Kivo::NullPointerException);
}

// A sequence can also be put together from existing iterators instead of a Sequence particle, and
// then runs them in the order of the list.
TEST(SequenceIterator, ListConstructorJoinsIterators)
{
    AutoPtr<OrderContent> pFirst = el("first");
    AutoPtr<OrderContent> pSecond = el("second");
    OrderIterator it(new SequenceIterator({pFirst->iterator(), pSecond->iterator()}, 1));
    it.next("first");
    it.next("second");
    it.close();
    EXPECT_TRUE(it.closed());
}
