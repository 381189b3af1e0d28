// Listings kept between calls: an unchanged folder is not looked at again,
// a changed one is listed afresh.

#include "folderlistings.h"
#include "mediafolder.h"

#include "kivo/descriptor_posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using RUdOV::ContentDevice::FolderListings;
using RUdOV::ContentDevice::Test::MediaFolder;
using Descriptor = Kivo::PosixDescriptor;

TEST(FolderListings, AnUnchangedFolderIsListedOnce)
{
    MediaFolder media;
    for (const char* name : {"a.mp3", "b.mp3", ".hidden"})
        media.write(name, 1);
    int looks = 0;
    const FolderListings::Classify classify = [&looks](int, const std::string& name)
    {
        ++looks;
        return name[0] != '.';
    };
    FolderListings listings;
    const Descriptor folder(::open(media.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto listing = [&] { return listings.listing(folder.get(), media.path(), classify); };

    // Changed just now: listed at each call.
    EXPECT_EQ(2u, listing()->size());
    EXPECT_EQ(2u, listing()->size());
    EXPECT_EQ(6, looks);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const auto first = listing();
    const auto second = listing();
    EXPECT_EQ(9, looks);
    EXPECT_EQ(first, second);
    for (std::size_t i = 0; i < first->size(); ++i)
        EXPECT_EQ(media.path() + "/" + std::string(first->name(i)), first->path(i));
    // A listing its caller found out of date is made again.
    listings.forget(media.path(), first);
    EXPECT_NE(first, listing());
    EXPECT_EQ(12, looks);
    media.write("c.mp3", 1);
    EXPECT_EQ(3u, listing()->size());
    EXPECT_EQ(16, looks);
    // A file is no folder: nothing to list.
    const Descriptor file(::open(media.file("a.mp3").c_str(), O_PATH | O_CLOEXEC));
    EXPECT_EQ(0u, listings.listing(file.get(), media.file("a.mp3"), classify)->size());
}

TEST(FolderListings, AFolderIsListedThroughItsDescriptorNotItsPath)
{
    // The folder opened is listed, whatever its path leads to by now.
    MediaFolder media;
    media.mkdir("Sub");
    media.write("Sub/inside.mp3", 1);
    media.outside().writeFile("outside.mp3", "x");
    const Descriptor folder(::open(media.file("Sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(0, ::rename(media.file("Sub").c_str(), media.file(".moved").c_str()));
    ASSERT_EQ(0, ::symlink(media.outside().path().c_str(), media.file("Sub").c_str()));
    FolderListings listings;
    const auto listing =
        listings.listing(folder.get(), media.file("Sub"), [](int, const std::string&) { return true; });
    ASSERT_EQ(1u, listing->size());
    EXPECT_EQ("inside.mp3", listing->name(0));
}

TEST(FolderListings, AFolderOfSixtyThousandFilesIsKeptWhole)
{
    // Tens of thousands of files in one folder are common on a share; their
    // listing is kept like any other, or each page would list them again.
    MediaFolder media;
    const std::size_t files = 60000;
    for (std::size_t i = 0; i < files; ++i)
    {
        const std::string name = media.file("track " + std::to_string(i) + ".mp3");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    std::size_t looks = 0;
    const FolderListings::Classify classify = [&looks](int, const std::string&)
    {
        ++looks;
        return true;
    };
    FolderListings listings;
    const Descriptor folder(::open(media.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Listings of folders changed in the last seconds are not kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const auto first = listings.listing(folder.get(), media.path(), classify);
    const auto second = listings.listing(folder.get(), media.path(), classify);
    EXPECT_EQ(files, first->size());
    EXPECT_EQ(first, second);
    EXPECT_EQ(files, looks);
    // Some tens of bytes an entry, not hundreds.
    EXPECT_LT(first->bytes(), files * 64);
}
