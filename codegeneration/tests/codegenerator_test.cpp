/*
 * Checks what writeIncludes() emits for the includes and forward declarations gathered beforehand,
 * by comparing the joined log of a RecordingWriter with the expected text.
 */
#include "recordingwriter.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

using Kivo::CodeGeneration::CodeGenerator;

TEST(CodeGenerator, IncludesAreWrittenOnceInOrderThenForwardDeclarations)
{
    RecordingWriter writer;
    writer.addInclude("b.h");
    writer.addInclude("a.h");
    writer.addInclude("b.h");
    writer.addSrcInclude("impl.h");
    writer.addSystemInclude("vector");
    writer.addSystemInclude("map");
    // Both Foo entries stand for N::Foo, so the log keeps just x/Foo.h, the first one added. Bar
    // comes out ahead of it because the names are sorted.
    writer.addFwdDecl("x/Foo.h", "Foo", "N");
    writer.addFwdDecl("y/Foo.h", "Foo", "N");
    writer.addFwdDecl("z/Bar.h", "Bar", "N");
    writer.writeIncludes();
    EXPECT_EQ("systemInclude map\nsystemInclude vector\ninclude a.h\ninclude b.h\nsrcInclude impl.h\n"
              "fwdDecls N::Bar@z/Bar.h N::Foo@x/Foo.h\n",
              writer.joined());
}

TEST(CodeGenerator, FreshWriterStillWritesEmptyForwardDeclarations)
{
    RecordingWriter writer;
    writer.writeIncludes();
    EXPECT_EQ("fwdDecls\n", writer.joined());
}

TEST(CodeGenerator, ForwardDeclarationNeedsIncludeFileAndClassName)
{
    RecordingWriter writer;
    // A rejected call must leave no entry behind, which the bare fwdDecls line below confirms.
    EXPECT_THROW(writer.addFwdDecl("", "Foo", "N"), Kivo::AssertionViolationException);
    EXPECT_THROW(writer.addFwdDecl("Foo.h", "", "N"), Kivo::AssertionViolationException);
    writer.writeIncludes();
    EXPECT_EQ("fwdDecls\n", writer.joined());
}
