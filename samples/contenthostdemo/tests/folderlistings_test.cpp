// Listings kept between calls: an unchanged folder is not looked at again,
// a changed one is listed afresh.

#include "folderlistings.h"
#include "mediafolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
        },
        [](const std::string& path) { return "id:" + path; });
    const Kivo::File folder(media.path());

    // Changed just now: listed at each call.
    EXPECT_EQ(2u, listings.listing(folder)->entries.size());
    EXPECT_EQ(2u, listings.listing(folder)->entries.size());
    EXPECT_EQ(6, looks);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const auto first = listings.listing(folder);
    const auto second = listings.listing(folder);
    EXPECT_EQ(9, looks);
    EXPECT_EQ(first, second);
    for (const auto& entry : first->entries)
        EXPECT_EQ("id:" + entry.file.path(), entry.id);
    media.write("c.mp3", 1);
    EXPECT_EQ(3u, listings.listing(folder)->entries.size());
    EXPECT_EQ(13, looks);
    // A file is no folder: nothing to list.
    EXPECT_TRUE(listings.listing(Kivo::File(media.file("a.mp3")))->entries.empty());
}
