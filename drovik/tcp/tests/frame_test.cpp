/*
 * Checks Frame as a byte buffer: a 12-byte header holding type, channel, flags and payload size,
 * followed by the payload. Header images are compared with literal bytes, so a changed layout
 * shows up even where setters and getters still agree with each other. Sizes that do not fit must
 * throw, and the factory must hand out frames with zeroed fields.
 */
#include "kivo/drovik/tcp/frame.h"
#include "kivo/drovik/tcp/framefactory.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo::Drovik::TCP;

TEST(FrameTest, HeaderIsBigEndianWireImage)
{
    Frame::Ptr pFrame = new Frame(FRAME_TYPE_REQU, 7, 0x0005, 64);
    const unsigned char expected[] = {0x52, 0x45, 0x51, 0x55, 0, 0, 0, 7, 0, 5, 0, 0};
    ASSERT_EQ(pFrame->frameSize(), 12);
    // The explicit length matters: the header contains zero bytes, at which a C string comparison
    // would stop.
    EXPECT_EQ(std::string(pFrame->bufferBegin(), 12),
              std::string(reinterpret_cast<const char*>(expected), 12));
    EXPECT_EQ(pFrame->type(), FRAME_TYPE_REQU);
    EXPECT_EQ(pFrame->channel(), 7u);
    EXPECT_EQ(pFrame->flags(), 0x0005);
    EXPECT_EQ(pFrame->bufferSize(), 64);
    EXPECT_EQ(pFrame->maxPayloadSize(), 52);

    // 0x0031 is 49, which fits the 52 bytes left of a 64-byte buffer after the header.
    pFrame->setPayloadSize(0x0031);
    EXPECT_EQ(static_cast<unsigned char>(pFrame->bufferBegin()[10]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(pFrame->bufferBegin()[11]), 0x31);

    // Reset writes the same image as a new frame, payload emptied.
    pFrame->reset(FRAME_TYPE_REPL, 0x01020304, 0x0003);
    const unsigned char renewed[] = {0x52, 0x45, 0x50, 0x4C, 1, 2, 3, 4, 0, 3, 0, 0};
    EXPECT_EQ(std::string(pFrame->bufferBegin(), 12),
              std::string(reinterpret_cast<const char*>(renewed), 12));
    EXPECT_EQ(pFrame->frameSize(), 12);
    EXPECT_EQ(pFrame->bufferSize(), 64);
}

TEST(FrameTest, FrameTypesSpellTheirNames)
{
    const struct
    {
        Kivo::UInt32 type;
        const char* name;
    } cases[] = {{FRAME_TYPE_HELO, "HELO"}, {FRAME_TYPE_BYE, "BYE!"},  {FRAME_TYPE_REQU, "REQU"},
                 {FRAME_TYPE_REPL, "REPL"}, {FRAME_TYPE_EVNT, "EVNT"}, {FRAME_TYPE_EVNR, "EVNR"},
                 {FRAME_TYPE_EVSU, "EVSU"}, {FRAME_TYPE_EVUN, "EVUN"}};
    for (const auto& c : cases)
    {
        Frame::Ptr pFrame = new Frame(c.type, 0, 0, 12);
        EXPECT_EQ(std::string(pFrame->bufferBegin(), 4), c.name);
    }
}

TEST(FrameTest, BufferSizeLimits)
{
    // One byte less than the header needs is refused; 12 is the smallest buffer and leaves no room
    // for payload.
    EXPECT_THROW(Frame::Ptr(new Frame(0, 0, 0, 11)), Kivo::AssertionViolationException);
    Frame::Ptr pSmallest = new Frame(0, 0, 0, 12);
    EXPECT_EQ(pSmallest->maxPayloadSize(), 0);
    EXPECT_THROW(pSmallest->setPayloadSize(1), Kivo::AssertionViolationException);

    Frame::Ptr pFrame = new Frame(0, 0, 0, FRAME_DEFAULT_BUFFER_SIZE);
    // The limit is exact: 1024 - 12 = 1012 bytes fit, 1013 do not.
    EXPECT_THROW(pFrame->setPayloadSize(1013), Kivo::AssertionViolationException);
    pFrame->setPayloadSize(1012);
    EXPECT_EQ(pFrame->frameSize(), 1024);
    EXPECT_EQ(pFrame->payloadEnd() - pFrame->payloadBegin(), 1012);
    EXPECT_EQ(pFrame->bufferEnd() - pFrame->bufferBegin(), 1024);
}

TEST(FrameTest, UpdateFlagsReplacesTheField)
{
    Frame::Ptr pFrame = new Frame(FRAME_TYPE_REPL, 1, FRAME_FLAG_EOM, 12);
    // Were the new flag merged into the old ones, EOM would still be set and the comparison below
    // would fail.
    pFrame->updateFlags(FRAME_FLAG_CONT);
    EXPECT_EQ(pFrame->flags(), FRAME_FLAG_CONT);
}

TEST(FrameTest, FactoryMakesEmptyFullSizeFrames)
{
    FrameFactory factory;
    Frame::Ptr pFrame = factory.createObject();
    EXPECT_EQ(pFrame->type(), 0u);
    EXPECT_EQ(pFrame->channel(), 0u);
    EXPECT_EQ(pFrame->flags(), 0);
    EXPECT_EQ(pFrame->bufferSize(), 1024);
    EXPECT_TRUE(factory.validateObject(pFrame));
}
