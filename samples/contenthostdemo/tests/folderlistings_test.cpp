// Listings kept between calls: an unchanged folder is not looked at again,
// a changed one is listed afresh.

#include "folderlistings.h"
#include "mediafolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using RUdOV::ContentDevice::FolderListings;
using RUdOV::ContentDevice::Test::MediaFolder;

TEST(FolderListings, AnUnchangedFolderIsListedOnce)
{
    MediaFolder media;
    for (const char* name : {"a.mp3", "b.mp3", ".hidden"})
        media.write(name, 1);
    int looks = 0;
    FolderListings listings(
        [&looks](const Kivo::File& entry)
        {
            ++looks;
            return entry.isHidden() ? FolderListings::Kind::SKIPPED : FolderListings::Kind::PLAIN;
        });
    const Kivo::File folder(media.path());

    // Changed just now: listed at each call.
    EXPECT_EQ(2u, listings.listing(folder)->size());
    EXPECT_EQ(2u, listings.listing(folder)->size());
    EXPECT_EQ(6, looks);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const auto first = listings.listing(folder);
    const auto second = listings.listing(folder);
    EXPECT_EQ(9, looks);
    EXPECT_EQ(first, second);
    for (std::size_t i = 0; i < first->size(); ++i)
        EXPECT_EQ(media.path() + "/" + std::string(first->name(i)), first->path(i));
    media.write("c.mp3", 1);
    EXPECT_EQ(3u, listings.listing(folder)->size());
    EXPECT_EQ(13, looks);
    // A file is no folder: nothing to list.
    EXPECT_TRUE(listings.listing(Kivo::File(media.file("a.mp3")))->size() == 0);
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
    FolderListings listings(
        [&looks](const Kivo::File&)
        {
            ++looks;
            return FolderListings::Kind::PLAIN;
        });
    const Kivo::File folder(media.path());
    // Listings of folders changed in the last seconds are not kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const auto first = listings.listing(folder);
    const auto second = listings.listing(folder);
    EXPECT_EQ(files, first->size());
    EXPECT_EQ(first, second);
    EXPECT_EQ(files, looks);
    // Some tens of bytes an entry, not hundreds.
    EXPECT_LT(first->bytes(), files * 64);
}
