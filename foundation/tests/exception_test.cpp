/*
 * Checks the exception hierarchy from a table with one row per class, then the behaviour the
 * classes share: message forms, nested chains, cloning, rethrowing and assignment. The table test
 * makes each exception through its row, clones it and rethrows it through a reference to the root
 * class, so a class that loses its own type on the way is noticed. The later tests use a few
 * classes to show that an exception owns deep copies of its nested chain and that a failed
 * assignment changes nothing.
 */
#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Kivo;

namespace {

// Which base classes (besides itself, Exception and std::exception) catch a
// rethrown exception of each class.
enum Base
{
    // Single bits, so that a row can combine them: a class derived from FileException has RUNTIME
    // | IO | FILE_, which is 2 + 16 + 32 = 50. A class that is itself one of these bases carries
    // its own bit too, because a catch clause also takes the exact class.
    NONE = 0,
    LOGIC = 1,
    RUNTIME = 2,
    DATA = 4,
    SYNTAX = 8,
    IO = 16,
    FILE_ = 32
};

// The result of make is a new object that belongs to the caller.
struct Row
{
    std::function<Exception*()> make;
    const char* name;
    const char* className;
    int bases;
};

// The class name is turned into text by #CLS, so ROW(IOException, ...) expects "Kivo::IOException"
// from className(). The message "m" is fixed here, and the table test relies on it when it
// compares displayText().
#define ROW(CLS, NAME, BASES) {[] { return new CLS("m"); }, NAME, "Kivo::" #CLS, BASES}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {[] { return new Exception("m"); }, "Exception", "Kivo::Exception", NONE},
        ROW(LogicException, "Logic exception", LOGIC),
        ROW(AssertionViolationException, "Assertion violation", LOGIC),
        ROW(NullPointerException, "Null pointer", LOGIC),
        ROW(NullValueException, "Null value", LOGIC),
        ROW(BugcheckException, "Bugcheck", LOGIC),
        ROW(InvalidArgumentException, "Invalid argument", LOGIC),
        ROW(NotImplementedException, "Not implemented", LOGIC),
        ROW(RangeException, "Out of range", LOGIC),
        ROW(IllegalStateException, "Illegal state", LOGIC),
        ROW(InvalidAccessException, "Invalid access", LOGIC),
        ROW(SignalException, "Signal received", LOGIC),
        ROW(UnhandledException, "Unhandled exception", LOGIC),
        ROW(RuntimeException, "Runtime exception", RUNTIME),
        ROW(NotFoundException, "Not found", RUNTIME),
        ROW(ExistsException, "Exists", RUNTIME),
        ROW(TimeoutException, "Timeout", RUNTIME),
        ROW(SystemException, "System exception", RUNTIME),
        ROW(RegularExpressionException, "Error in regular expression", RUNTIME),
        ROW(LibraryLoadException, "Cannot load library", RUNTIME),
        ROW(LibraryAlreadyLoadedException, "Library already loaded", RUNTIME),
        ROW(NoThreadAvailableException, "No thread available", RUNTIME),
        ROW(PropertyNotSupportedException, "Property not supported", RUNTIME),
        ROW(PoolOverflowException, "Pool overflow", RUNTIME),
        ROW(NoPermissionException, "No permission", RUNTIME),
        ROW(OutOfMemoryException, "Out of memory", RUNTIME),
        ROW(DataException, "Data error", RUNTIME | DATA),
        ROW(DataFormatException, "Bad data format", RUNTIME | DATA),
        ROW(SyntaxException, "Syntax error", RUNTIME | DATA | SYNTAX),
        ROW(CircularReferenceException, "Circular reference", RUNTIME | DATA),
        ROW(PathSyntaxException, "Bad path syntax", RUNTIME | DATA | SYNTAX),
        ROW(IOException, "I/O error", RUNTIME | IO),
        ROW(ProtocolException, "Protocol error", RUNTIME | IO),
        ROW(FileException, "File access error", RUNTIME | IO | FILE_),
        ROW(FileExistsException, "File exists", RUNTIME | IO | FILE_),
        ROW(FileNotFoundException, "File not found", RUNTIME | IO | FILE_),
        ROW(PathNotFoundException, "Path not found", RUNTIME | IO | FILE_),
        ROW(FileReadOnlyException, "File is read-only", RUNTIME | IO | FILE_),
        ROW(FileAccessDeniedException, "Access to file denied", RUNTIME | IO | FILE_),
        ROW(CreateFileException, "Cannot create file", RUNTIME | IO | FILE_),
        ROW(OpenFileException, "Cannot open file", RUNTIME | IO | FILE_),
        ROW(WriteFileException, "Cannot write file", RUNTIME | IO | FILE_),
        ROW(ReadFileException, "Cannot read file", RUNTIME | IO | FILE_),
        ROW(UnknownURISchemeException, "Unknown URI scheme", RUNTIME),
        ROW(ApplicationException, "Application exception", NONE),
        ROW(BadCastException, "Bad cast exception", RUNTIME),
    };
    return table;
}

// Rethrows through the root and records which catch clauses would take it.
template <class E>
bool caughtAs(const Exception& exc)
{
    try
    {
        // The static type here is Exception, so E matches a derived class only if rethrow() throws
        // the object's real class. If it threw a copy cut down to Exception, the checks for
        // derived classes would fail while those for the root still passed.
        exc.rethrow();
    }
    catch (const E&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
    // Reached only if rethrow() returned without throwing.
    return false;
}

} // namespace

TEST(ExceptionFamily, EveryClassHasItsNameAndKeepsItsClassWhenRethrown)
{
    // Has to be changed together with the table, so that a row can't be dropped or added
    // unnoticed.
    ASSERT_EQ(rows().size(), 46u);
    for (const Row& row : rows())
    {
        SCOPED_TRACE(row.className);
        std::unique_ptr<Exception> pExc(row.make());
        const Exception& exc = *pExc;
        EXPECT_STREQ(exc.name(), row.name);
        // what() gives the fixed name without the message; the message shows up in displayText()
        // alone.
        EXPECT_STREQ(exc.what(), row.name);
        EXPECT_STREQ(exc.className(), row.className);
        EXPECT_EQ(exc.displayText(), std::string(row.name) + ": m");

        // clone() hands over a new object, which the unique_ptr deletes.
        std::unique_ptr<Exception> pClone(exc.clone());
        EXPECT_STREQ(pClone->className(), row.className);

        EXPECT_TRUE(caughtAs<std::exception>(*pClone));
        EXPECT_TRUE(caughtAs<Exception>(*pClone));
        // Each comparison works in both directions: a class must be caught as the bases in its row
        // and must not be caught as the others.
        EXPECT_EQ(caughtAs<LogicException>(exc), (row.bases & LOGIC) != 0);
        EXPECT_EQ(caughtAs<RuntimeException>(exc), (row.bases & RUNTIME) != 0);
        EXPECT_EQ(caughtAs<DataException>(exc), (row.bases & DATA) != 0);
        EXPECT_EQ(caughtAs<SyntaxException>(exc), (row.bases & SYNTAX) != 0);
        EXPECT_EQ(caughtAs<IOException>(exc), (row.bases & IO) != 0);
        EXPECT_EQ(caughtAs<FileException>(exc), (row.bases & FILE_) != 0);
    }
}

TEST(ExceptionFamily, RethrownLeafIsCaughtAsItsOwnClass)
{
    // Goes beyond the table, which doesn't test the leaf classes: two siblings below the same base
    // must stay distinct.
    FileNotFoundException stored("missing.txt");
    const Exception& exc = stored;
    EXPECT_TRUE(caughtAs<FileNotFoundException>(exc));
    EXPECT_FALSE(caughtAs<FileExistsException>(exc));
}

TEST(ExceptionFamily, DisplayTextAndMessageForms)
{
    struct Case
    {
        InvalidArgumentException exc;
        std::string message;
        std::string display;
    };
    // The second argument is joined to the message with ": ", unless it is empty. An empty message
    // doesn't suppress the separator, hence ": A" and the doubled colon in the display text. A
    // lone integer sets the code and leaves the message empty, and displayText() is then the bare
    // name.
    const Case cases[] = {
        {InvalidArgumentException("M"), "M", "Invalid argument: M"},
        {InvalidArgumentException("M", "A"), "M: A", "Invalid argument: M: A"},
        {InvalidArgumentException("M", ""), "M", "Invalid argument: M"},
        {InvalidArgumentException("", "A"), ": A", "Invalid argument: : A"},
        {InvalidArgumentException(""), "", "Invalid argument"},
        {InvalidArgumentException(7), "", "Invalid argument"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.exc.message(), c.message);
        EXPECT_EQ(c.exc.displayText(), c.display);
    }
    EXPECT_EQ(InvalidArgumentException(7).code(), 7);
    EXPECT_EQ(NotFoundException(0).displayText(), "Not found");
}

namespace {

// Exposes the protected appendToMessage for the test.
class AppendingException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    using RuntimeException::appendToMessage;
};

} // namespace

TEST(ExceptionFamily, AppendToMessageAddsSeparatorOnlyAfterText)
{
    // An empty message gets no separator here, unlike in the two-argument constructor, where ""
    // and "A" give ": A". Appending an empty text changes nothing.
    AppendingException empty(0);
    empty.appendToMessage("A");
    EXPECT_EQ(empty.message(), "A");
    AppendingException full("M");
    full.appendToMessage("A");
    full.appendToMessage("");
    EXPECT_EQ(full.message(), "M: A");
}

TEST(ExceptionFamily, NestedChainsAreCopiedDeeply)
{
    // Builds the chain from the inside out: outer (code 9) holds middle, which holds inner (code
    // 3). Each constructor is given the exception below it.
    IOException inner("inner", 3);
    FileNotFoundException middle("middle", inner);
    SystemException outer("outer", middle, 9);

    ASSERT_NE(outer.nested(), nullptr);
    EXPECT_STREQ(outer.nested()->className(), "Kivo::FileNotFoundException");
    ASSERT_NE(outer.nested()->nested(), nullptr);
    EXPECT_EQ(outer.nested()->nested()->message(), "inner");
    EXPECT_EQ(outer.nested()->nested()->code(), 3);

    std::unique_ptr<Exception> pClone(outer.clone());
    // Different addresses on both levels show that the whole chain was copied, not just its first
    // link.
    EXPECT_NE(pClone->nested(), outer.nested());
    EXPECT_NE(pClone->nested()->nested(), outer.nested()->nested());
    EXPECT_EQ(pClone->code(), 9);

    // Destroying a copy leaves the original's chain intact, and vice versa.
    {
        SystemException copy(outer);
        EXPECT_EQ(copy.nested()->message(), "middle");
    }
    EXPECT_EQ(outer.nested()->nested()->message(), "inner");
    std::unique_ptr<SystemException> pOriginal(new SystemException(outer));
    SystemException survivor(*pOriginal);
    // The source is gone before the survivor's chain is read; a chain shared between the two would
    // now be dangling.
    pOriginal.reset();
    EXPECT_EQ(survivor.nested()->nested()->message(), "inner");
}

TEST(ExceptionFamily, AssignmentReplacesNestedAndSelfAssignmentKeepsIt)
{
    SystemException target("t", IOException("old"));
    SystemException& self = target;
    // An assignment that released the nested exception before copying it would lose "old" here, as
    // source and target are the same object.
    target = self;
    ASSERT_NE(target.nested(), nullptr);
    EXPECT_EQ(target.nested()->message(), "old");

    // The source has no nested exception, so the old one has to go; otherwise the target would
    // report a cause that doesn't belong to its new message.
    target = SystemException("plain", 4);
    EXPECT_EQ(target.nested(), nullptr);
    EXPECT_EQ(target.message(), "plain");
    EXPECT_EQ(target.code(), 4);

    target = SystemException("again", NotFoundException("new"));
    ASSERT_NE(target.nested(), nullptr);
    EXPECT_STREQ(target.nested()->name(), "Not found");
}

namespace {

// A nested exception whose copies can be made to fail, to show that a
// failing assignment leaves the target intact.
class FlakyException : public RuntimeException
{
public:
    // Static, so that it also reaches the copies of this class held inside other exceptions. It
    // has to be false again when a test ends, as later copies would fail as well.
    static bool failCopies;

    FlakyException() : RuntimeException("flaky") {}
    FlakyException(const FlakyException& exc) : RuntimeException(exc) {}
    Exception* clone() const override
    {
        if (failCopies)
            throw std::bad_alloc();
        return new FlakyException(*this);
    }
};

bool FlakyException::failCopies = false;

} // namespace

TEST(ExceptionFamily, FailedAssignmentLeavesTargetIntact)
{
    // Both exceptions must be built before failCopies is set, because the nested FlakyException is
    // copied during construction already.
    Exception source("source", FlakyException());
    RuntimeException target("target", IOException("kept"), 5);

    FlakyException::failCopies = true;
    EXPECT_THROW(target = RuntimeException("x", source), std::bad_alloc);
    // Assigns through the root class as well. The source exists already, so the copy fails during
    // the assignment itself and not while a temporary is being built.
    Exception& root = target;
    EXPECT_THROW(root = source, std::bad_alloc);
    FlakyException::failCopies = false;

    // Message, nested exception and code are checked together: an assignment that changed one of
    // them before the copy succeeded would leave a mixture of both exceptions.
    EXPECT_EQ(target.message(), "target");
    ASSERT_NE(target.nested(), nullptr);
    EXPECT_EQ(target.nested()->message(), "kept");
    EXPECT_EQ(target.code(), 5);
}
