// The content directory over a media folder: the DIDL-Lite it answers
// Browse with, the windows of a listing, hidden entries, the UPnP errors,
// and the connection manager's fixed answers.

#include "connectionmanager1impl.h"
#include "contentdirectory1impl.h"
#include "mediafolder.h"
#include "mediatables.h"

#include "kivo/datetimeformatter.h"
#include "kivo/md5engine.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/uri.h"
#include "kivo/util/propertyfileconfiguration.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"
#include "kivo/xml/nodelist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RUdOV::ContentDevice;
using RUdOV::ContentDevice::Test::MediaFolder;
using Lines = std::vector<std::string>;

namespace
{

const std::string ADDRESS = "192.168.1.10:8000";
// Documents are compared as exact text, so the attribute order, tabs and line breaks here and in
// the helpers below are part of what is tested.
const std::string HEAD = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                         "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">\n";
const std::string TAIL = "</DIDL-Lite>\n";
// What a listing gives for a file with neither a profile nor flags configured: there is no
// DLNA.ORG_PN part, and the eight default zeros are followed by 24 more, 32 digits in all.
const std::string NO_FEATURES =
    "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=" + std::string(32, '0');

// Predicts an object's id as the hexadecimal MD5 of its full path, so a test can name an object
// without first reading its id from an answer. The path must be spelled as the directory spells
// it, which media.file() is relied on to do.
std::string idOf(const std::string& path)
{
    Kivo::MD5Engine md5;
    md5.update(path);
    return Kivo::DigestEngine::digestToHex(md5.digest());
}

// The date is read from the file's modification time and not from the clock, so a run that passes
// midnight still matches.
std::string today(const std::string& path)
{
    return Kivo::DateTimeFormatter::format(Kivo::File(path).getLastModified(), "%Y-%m-%d");
}

// The title is inserted as it is, so a caller must pass it already escaped.
std::string container(const std::string& id, const std::string& parent, int children,
                      const std::string& title)
{
    return "\t<container childCount=\"" + std::to_string(children) + "\" id=\"" + id + "\" parentID=\"" +
           parent + "\" restricted=\"false\" searchable=\"false\">\n\t\t<dc:title>" + title +
           "</dc:title>\n\t\t<upnp:class>object.container.storageFolder</upnp:class>\n\t</container>\n";
}

// The features argument is the fourth field of protocolInfo: the DLNA text when the item comes
// from a listing, "*" when it comes from BrowseMetadata. Title, URL and MIME type are inserted as
// given, so a caller passes them escaped and encoded. The file must exist, since its date is read
// here.
std::string item(const std::string& path, const std::string& parent, const std::string& title,
                 const std::string& features, const std::string& size, const std::string& url,
                 const std::string& mime = "application/octet-stream",
                 const std::string& upnpClass = "object.item")
{
    return "\t<item id=\"" + idOf(path) + "\" parentID=\"" + parent +
           "\" restricted=\"false\">\n\t\t<dc:title>" + title + "</dc:title>\n\t\t<dc:date>" + today(path) +
           "</dc:date>\n\t\t<upnp:class>" + upnpClass +
           "</upnp:class>\n\t\t<res protocolInfo=\"http-get:*:" + mime + ":" + features + "\" size=\"" +
           size + "\">" + url + "</res>\n\t</item>\n";
}

// The numbers start at 99, a value no test expects, so an output that browse() leaves unset shows
// up as a failure instead of passing as 0.
struct Browsed
{
    std::string result;
    Kivo::UInt32 returned = 99;
    Kivo::UInt32 total = 99;
    Kivo::UInt32 update = 99;
};

// Each test gets its own folder and its own directory object, so no id is known at the start. An
// id becomes known when the folder that holds the entry is listed, which is why many tests browse
// "0" first and ignore the answer.
class ContentDirectory : public ::testing::Test
{
protected:
    // Filter and sort order are fixed at "*" and none. A UPnPException passes through to the
    // caller, which the error tests rely on.
    Browsed browse(const std::string& id, const std::string& flag, Kivo::UInt32 start = 0,
                   Kivo::UInt32 count = 0)
    {
        Browsed b;
        directory.browse(id, flag, "*", start, count, "", b.result, b.returned, b.total, b.update);
        return b;
    }

    // Must stay declared before the directory, whose initializer uses media.path(); members are
    // constructed in the order of their declaration.
    MediaFolder media;
    ContentDirectory1Impl directory{ADDRESS, media.path()};
};

TEST_F(ContentDirectory, ChildrenOfTheRootAreTheExactDocument)
{
    media.mkdir("Music");
    media.write("Music/a.mp3", 1);
    media.write("Music/b.mp3", 2);
    media.write("Music/c.mp3", 3);
    media.write("Music/.hidden.mp3", 4);
    media.write("clip.bin", 1024);
    media.write(".secret", 5);

    const Browsed b = browse("0", "BrowseDirectChildren");
    std::string expected = HEAD;
    // The order of entries is whatever media.listing() reports, so the expected text is built in
    // that order. The hidden ".secret" matches neither branch and adds nothing, and Music counts 3
    // children because ".hidden.mp3" is left out.
    for (const auto& name : media.listing())
    {
        if (name == "Music")
            expected += container(idOf(media.file("Music")), "0", 3, "Music");
        else if (name == "clip.bin")
            expected += item(media.file("clip.bin"), "0", "clip", NO_FEATURES, "1024",
                             "http://" + ADDRESS + "/media/clip.bin");
    }
    EXPECT_EQ(expected + TAIL, b.result);
    EXPECT_EQ(2u, b.returned);
    EXPECT_EQ(2u, b.total);
    EXPECT_EQ(0u, b.update);

    // The root's own entry counts visible children only.
    const Browsed root = browse("0", "BrowseMetadata", 5, 5);
    // The start and count of 5 passed above would skip the only entry if they applied; metadata
    // ignores them and still returns one object.
    EXPECT_EQ(HEAD + container("0", "-1", 2, "Media Library") + TAIL, root.result);
    EXPECT_EQ(1u, root.returned);
    EXPECT_EQ(1u, root.total);

    // A listed file is known now: its metadata has the plain protocol info.
    const Browsed clip = browse(idOf(media.file("clip.bin")), "BrowseMetadata");
    EXPECT_EQ(
        HEAD +
            item(media.file("clip.bin"), "0", "clip", "*", "1024", "http://" + ADDRESS + "/media/clip.bin") +
            TAIL,
        clip.result);
    // An item has no children: an empty document, all numbers 0.
    const Browsed none = browse(idOf(media.file("clip.bin")), "BrowseDirectChildren");
    // Written out in full because the empty document has no line break between its tags, so HEAD +
    // TAIL would not match it.
    EXPECT_EQ("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"></DIDL-Lite>\n",
              none.result);
    EXPECT_EQ(0u, none.returned + none.total + none.update);
}

TEST_F(ContentDirectory, WindowsOfAListingSkipHiddenEntries)
{
    for (int i = 0; i < 10; ++i)
        media.write("f" + std::to_string(i) + ".bin", 1);
    media.write(".hidden", 1);
    Lines visible;
    for (const auto& name : media.listing())
        if (name[0] != '.')
            visible.push_back(name);

    // The field first is the index in visible where the expected entries begin, and returned is
    // how many there are. Start and count are what the client sends.
    struct Window
    {
        Kivo::UInt32 start;
        Kivo::UInt32 count;
        std::size_t first;
        std::size_t returned;
    };
    // A count of 0 means up to the end, so {7, 0} gives the last 3 of 10, and {8, 5} is cut to 2.
    // For a start past the end, first is held at 10 so that the iterators formed from it below
    // stay valid. In 32 bits 2 + 4294967295 would wrap to 1; the expected answer is the 8 entries
    // left.
    const std::vector<Window> windows = {
        {2, 3, 2, 3},
        {0, 0, 0, 10},
        {7, 0, 7, 3},
        {8, 5, 8, 2},
        {10, 1, 10, 0},
        {4000000000u, 0, 10, 0},
        // A count that reaches past the largest index does not wrap around.
        {2, 4294967295u, 2, 8},
    };
    for (const auto& w : windows)
    {
        SCOPED_TRACE(std::to_string(w.start) + "+" + std::to_string(w.count));
        const Browsed b = browse("0", "BrowseDirectChildren", w.start, w.count);
        EXPECT_EQ(w.returned, b.returned);
        EXPECT_EQ(10u, b.total);
        // Reads the titles back out of the document: 10 is the length of "<dc:title>", and adding
        // ".bin" turns a title such as "f3" into the file name again, so order as well as number
        // is checked.
        Lines titles;
        for (auto pos = b.result.find("<dc:title>"); pos != std::string::npos;
             pos = b.result.find("<dc:title>", pos + 1))
            titles.push_back(b.result.substr(pos + 10, b.result.find('<', pos + 10) - pos - 10) + ".bin");
        EXPECT_EQ(Lines(visible.begin() + w.first, visible.begin() + w.first + w.returned), titles);
    }
}

TEST_F(ContentDirectory, AKeptListingAnswersEachWindowWithItsOwnEntries)
{
    // The objects of a kept listing's entries are kept with it by index:
    // every window, asked for again, in any order and by several clients
    // at once, still shows its own entries under their own ids.
    media.mkdir("Album");
    // The sizes run from 1 to 6 bytes, so an entry shown with another's data differs in its size
    // as well as its name.
    for (int i = 0; i < 6; ++i)
        media.write("Album/t" + std::to_string(i) + ".mp3", static_cast<std::size_t>(i + 1));
    const std::string album = idOf(media.file("Album"));
    // Makes the album's id known; without this every browse of it below would fail with 701.
    browse("0", "BrowseDirectChildren");
    // Listings of folders changed in the last seconds are not kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const Lines names = media.listing("Album");
    struct Window
    {
        Kivo::UInt32 start;
        Kivo::UInt32 count;
    };
    const std::vector<Window> windows = {{4, 2}, {0, 3}, {1, 1}, {0, 0}, {3, 2}};
    // Builds the answer independently from the names on disk: {4, 2} covers indexes 4 and 5, and
    // {0, 0} covers all six.
    auto expected = [&](const Window& w)
    {
        std::string text = HEAD;
        for (std::size_t i = w.start; i < names.size() && (w.count == 0 || i < w.start + w.count); ++i)
        {
            const std::string path = media.file("Album/" + names[i]);
            text += item(path, album, names[i].substr(0, names[i].find('.')), NO_FEATURES,
                         std::to_string(Kivo::File(path).getSize()),
                         "http://" + ADDRESS + "/media/Album/" + names[i]);
        }
        return text + TAIL;
    };
    // All four vectors exist before the first thread starts and the outer one is not resized, so
    // each client appends to its own without a lock. They are compared only after every join.
    std::vector<std::vector<std::string>> answers(4);
    std::vector<std::thread> clients;
    for (auto& answered : answers)
        clients.emplace_back(
            [&]
            {
                for (const Window& w : windows)
                    answered.push_back(browse(album, "BrowseDirectChildren", w.start, w.count).result);
            });
    for (auto& client : clients)
        client.join();
    for (const auto& answered : answers)
        for (std::size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(expected(windows[i]), answered[i]) << windows[i].start << "+" << windows[i].count;
    // Asks for the same windows once more from a single thread, to show that the concurrent
    // requests left the kept objects in order.
    for (const Window& w : windows)
        EXPECT_EQ(expected(w), browse(album, "BrowseDirectChildren", w.start, w.count).result)
            << w.start << "+" << w.count;
}

TEST_F(ContentDirectory, OneAnswerHoldsAtMostItsCapAndTellsTheClientToPage)
{
    const Kivo::UInt32 cap = ContentDirectory1Impl::MAX_RETURNED;
    // Three files beyond the cap, so that a full answer and a short remainder can both be asked
    // for.
    const Kivo::UInt32 files = cap + 3;
    for (Kivo::UInt32 i = 0; i < files; ++i)
        media.write("f" + std::to_string(i), 0);
    struct Window
    {
        Kivo::UInt32 start;
        Kivo::UInt32 count;
        Kivo::UInt32 returned;
    };
    // Neither a count of 0 nor one larger than the cap lifts the limit. From start 1 there are cap
    // + 2 entries left and cap are returned; from start cap the remaining 3 are. The total stays
    // the full number, which is how a client learns there is more to ask for.
    for (const auto& w : {Window{0, 0, cap}, Window{0, files, cap}, Window{cap, 0, 3}, Window{1, cap, cap}})
    {
        SCOPED_TRACE(std::to_string(w.start) + "+" + std::to_string(w.count));
        const Browsed b = browse("0", "BrowseDirectChildren", w.start, w.count);
        EXPECT_EQ(w.returned, b.returned);
        EXPECT_EQ(files, b.total);
        std::size_t items = 0;
        for (auto pos = b.result.find("<item "); pos != std::string::npos;
             pos = b.result.find("<item ", pos + 1))
            ++items;
        // The number reported must agree with the items actually in the document, counted by their
        // opening tags.
        EXPECT_EQ(w.returned, items);
    }
}

TEST_F(ContentDirectory, ListingsShowOnlyWhatIsServed)
{
    // Links that lead out of the media folder, or to nothing, and entries
    // that are neither files nor folders are neither listed nor counted;
    // links that stay inside are. A link is followed only as a step down
    // from the folder: one by an absolute path is not, wherever it leads.
    media.outside().writeFile("outside.mp3", "x");
    Kivo::File(media.outside().file("outsideFolder")).createDirectories();
    media.outside().writeFile("outsideFolder/song.mp3", "x");
    media.write("song.mp3", 3);
    media.mkdir("Music");
    media.write("Music/a.mp3", 1);
    ASSERT_EQ(0, ::symlink(media.outside().file("outside.mp3").c_str(), media.file("toOutside.mp3").c_str()));
    ASSERT_EQ(
        0, ::symlink(media.outside().file("outsideFolder").c_str(), media.file("toOutsideFolder").c_str()));
    ASSERT_EQ(0, ::symlink(media.file("nothing").c_str(), media.file("dangling.mp3").c_str()));
    ASSERT_EQ(0, ::symlink("song.mp3", media.file("toSong.mp3").c_str()));
    ASSERT_EQ(0, ::symlink("Music", media.file("toMusic").c_str()));
    // Climbs back out after a step into Music: Music/.. is the media folder and the next ".." its
    // parent. This reaches the outside file only if the media folder lies directly in outside().
    ASSERT_EQ(0, ::symlink("Music/../../outside.mp3", media.file("upAndOut.mp3").c_str()));
    ASSERT_EQ(0, ::symlink(media.file("song.mp3").c_str(), media.file("absolute.mp3").c_str()));
    // A pipe without a writer blocks a plain open for reading, so a listing that opened entries
    // that way would hang here instead of failing.
    ASSERT_EQ(0, ::mkfifo(media.file("pipe.mp3").c_str(), 0600));

    const Browsed b = browse("0", "BrowseDirectChildren");
    // The four are song.mp3, Music and the two relative links to them; Music/a.mp3 is one level
    // down and is not counted.
    EXPECT_EQ(4u, b.returned);
    EXPECT_EQ(4u, b.total);
    for (const char* title : {"song", "Music", "toSong", "toMusic"})
        EXPECT_NE(std::string::npos, b.result.find(std::string("<dc:title>") + title + "</dc:title>"))
            << title;
    // The closing tag is part of the search text, so "toOutside" cannot be found inside
    // "toOutsideFolder".
    for (const char* title : {"toOutside", "toOutsideFolder", "dangling", "upAndOut", "absolute", "pipe"})
        EXPECT_EQ(std::string::npos, b.result.find(std::string("<dc:title>") + title + "</dc:title>"))
            << title;
    // The count shown for a folder must follow the same rule as its listing, or a client would be
    // told of children it cannot see.
    const Browsed root = browse("0", "BrowseMetadata");
    EXPECT_NE(std::string::npos, root.result.find("childCount=\"4\"")) << root.result;
}

TEST_F(ContentDirectory, AListedEntrySwappedForALinkOutwardShowsNothingFromOutside)
{
    // A share others can write to: an entry already listed, so its id is
    // known, is replaced by a link that leads out of the media folder. Its
    // id then names nothing served: no name, size, date or count of what
    // lies outside is shown, and its folder no longer lists it.
    const std::string outside = media.outside().file("elsewhere");
    Kivo::File(outside + "/private photos").createDirectories();
    media.outside().writeFile("elsewhere/private diary.mp3", std::string(4321, 'x'));
    media.outside().writeFile("private.mp3", std::string(4321, 'x'));
    media.mkdir("Music/Deep");
    media.write("Music/Deep/song.mp3", 1);
    ASSERT_EQ(0, ::symlink("Music", media.file("toMusic").c_str()));
    // The entry and its parent are paths below the media folder, an empty parent being the root. A
    // relative target is resolved from the folder that holds the link, so the one for
    // "Music/up.mp3" needs one more ".." than the one for "Up".
    struct SwapCase
    {
        std::string entry;
        std::string parent;
        std::string target;
    };
    const std::vector<SwapCase> cases = {
        {"Sub", "", outside},
        {"Up", "", "../elsewhere"},
        {"Music/Deep", "Music", outside},
        {"toMusic", "", outside},
        {"clip.mp3", "", media.outside().file("private.mp3")},
        {"Music/up.mp3", "Music", "../../private.mp3"},
    };
    // A dot in the name marks a file. Folders made above, such as "Music/Deep" and the one behind
    // "toMusic", are left as they are; "Sub" and "Up" are created with one song each.
    for (const auto& c : cases)
        if (c.entry.find('.') != std::string::npos)
            media.write(c.entry, 1);
        else if (!Kivo::File(media.file(c.entry)).exists())
        {
            media.mkdir(c.entry);
            media.write(c.entry + "/song.mp3", 1);
        }
    auto parentId = [this](const std::string& parent)
    { return parent.empty() ? "0" : idOf(media.file(parent)); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // The order counts: listing the root makes the parent's id known, and listing the parent
        // makes the entry's id known. Only then can the swap be tested on an id the directory has
        // already handed out.
        browse("0", "BrowseDirectChildren");
        browse(parentId(c.parent), "BrowseDirectChildren");
        const std::string id = idOf(media.file(c.entry));
        // Proves that the id worked before the swap, so the 701 afterwards comes from the swap and
        // not from an id that was never known.
        ASSERT_EQ(1u, browse(id, "BrowseMetadata").returned);
        browse(id, "BrowseDirectChildren");
        const std::string moved = media.outside().file("moved");
        // The original is moved aside and the link takes over its exact path, and therefore its
        // id. rename() works only within one file system, so outside() and the media folder must
        // share one.
        ASSERT_EQ(0, ::rename(media.file(c.entry).c_str(), moved.c_str()));
        ASSERT_EQ(0, ::symlink(c.target.c_str(), media.file(c.entry).c_str()));
        for (const char* flag : {"BrowseMetadata", "BrowseDirectChildren"})
        {
            SCOPED_TRACE(flag);
            try
            {
                const Browsed b = browse(id, flag);
                ADD_FAILURE() << "answered " << b.result;
            }
            catch (const Kivo::UPnP::UPnPException& exc)
            {
                // The same code as for an id that never existed, for both flags, so the answer
                // does not tell that a link is there.
                EXPECT_EQ(701, exc.code());
            }
        }
        const Browsed parent = browse(parentId(c.parent), "BrowseDirectChildren");
        EXPECT_EQ(std::string::npos, parent.result.find(id)) << parent.result;
        // 4321 is the size of both private files and of nothing else here, so its presence would
        // mean that a size from outside was shown.
        EXPECT_EQ(std::string::npos, parent.result.find("4321")) << parent.result;
        // Frees the name "moved" for the next case. The link stays in place, so later cases run
        // beside the entries already swapped.
        Kivo::File(moved).remove(true);
    }
}

TEST_F(ContentDirectory, KeptListingsFollowTheirFolderAndTheTargetsOfLinks)
{
    media.write("a.mp3", 1);
    media.mkdir("Music");
    media.write("Music/song.mp3", 2);
    ASSERT_EQ(0, ::symlink("Music/song.mp3", media.file("toSong.mp3").c_str()));
    // Listings of folders changed in the last seconds are not kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    // Reports the titles in the order of the list below and not in that of the listing, so the
    // expectations do not depend on directory order. Comparing their number with the total catches
    // an entry that is not in that list.
    auto titles = [this]
    {
        const Browsed b = browse("0", "BrowseDirectChildren");
        std::vector<std::string> found;
        for (const char* title : {"a", "Music", "toSong", "b"})
            if (b.result.find(std::string("<dc:title>") + title + "</dc:title>") != std::string::npos)
                found.push_back(title);
        EXPECT_EQ(found.size(), b.total) << b.result;
        // Music is the only folder in the root, so a childCount of 0 can only be its own.
        const bool musicEmpty = b.result.find("childCount=\"0\"") != std::string::npos;
        found.push_back(musicEmpty ? "Music empty" : "Music full");
        return found;
    };
    EXPECT_EQ(Lines({"a", "Music", "toSong", "Music full"}), titles());
    // The root's listing is kept; its link and the count of its sub-folder
    // still follow what changed below.
    Kivo::File(media.file("Music/song.mp3")).remove();
    // Removing the song changes Music but not the root folder itself. The answer must still drop
    // toSong, whose target is gone, and count 0 children in Music.
    EXPECT_EQ(Lines({"a", "Music", "Music empty"}), titles());
    media.write("b.mp3", 1);
    // A new file changes the root folder itself, so this time the kept listing has to be replaced
    // and not merely checked again.
    EXPECT_EQ(Lines({"a", "Music", "b", "Music empty"}), titles());
}

TEST_F(ContentDirectory, ReservedCharactersAreEncodedInUrlsAndEscapedInText)
{
    media.mkdir("My.Music");
    media.write("My.Music/a&b #1?<x>.mp3", 7);
    // Set after the directory was constructed: the media values are read at each call, so they
    // apply to the next browse.
    media.application.config().setString("media.mimeType.mp3", "audio/mpeg");
    media.application.config().setString("media.class.mp3", "object.item.audioItem.musicTrack");
    media.application.config().setString("dlna.profile.mp3", "MP3");
    media.application.config().setString("dlna.flags.mp3", "01700000");

    const Browsed root = browse("0", "BrowseDirectChildren");
    // A folder's title is its name up to the last dot.
    EXPECT_NE(std::string::npos, root.result.find("<dc:title>My</dc:title>")) << root.result;
    const Browsed b = browse(idOf(media.file("My.Music")), "BrowseDirectChildren");
    const std::string features =
        "DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000" + std::string(24, '0');
    // One name takes two forms: in the title only markup is escaped, while in the URL "#" and "?"
    // must become %23 and %3F or they would start a fragment or a query. The slash between folder
    // and file stays as it is.
    EXPECT_EQ(HEAD +
                  item(media.file("My.Music/a&b #1?<x>.mp3"), idOf(media.file("My.Music")),
                       "a&amp;b #1?&lt;x&gt;", features, "7",
                       "http://" + ADDRESS + "/media/My.Music/a%26b%20%231%3F%3Cx%3E.mp3", "audio/mpeg",
                       "object.item.audioItem.musicTrack") +
                  TAIL,
              b.result);

    // A configured value is escaped as an attribute value, a tab in a name
    // stays as it is in text, and a name that XML cannot hold is listed
    // with a title it can.
    media.application.config().setString("media.mimeType.ogg", "audio/\"ogg\"&x");
    media.mkdir("Odd");
    media.write("Odd/a\tb.ogg", 2);
    media.mkdir("Bad");
    media.write("Bad/a\x01.mp3", 1);
    // Odd and Bad were created after the root was last listed, so it is listed again to make their
    // ids known.
    browse("0", "BrowseDirectChildren");
    const Browsed odd = browse(idOf(media.file("Odd")), "BrowseDirectChildren");
    EXPECT_NE(std::string::npos, odd.result.find("<dc:title>a\tb</dc:title>")) << odd.result;
    EXPECT_NE(std::string::npos, odd.result.find("protocolInfo=\"http-get:*:audio/&quot;ogg&quot;&amp;x:"))
        << odd.result;
    EXPECT_NE(
        std::string::npos,
        browse(idOf(media.file("Bad")), "BrowseDirectChildren").result.find("<dc:title>a\uFFFD</dc:title>"));
}

TEST_F(ContentDirectory, EveryNameIsListedUnderATitleADocumentCanHold)
{
    // A file name is bytes; a title is UTF-8 text in an XML document.
    struct NameCase
    {
        std::string name;
        std::string title;
    };
    // Bytes that are not valid UTF-8 give one U+FFFD each, so the two bytes of the cut-short
    // sequence give two. A well-formed character that is not allowed gives one, however many bytes
    // it has: U+0085 takes two bytes and U+FFFF three. Line breaks and the delete character are
    // replaced too, though XML could hold them; the tab is kept. The file system must accept names
    // that are not UTF-8.
    const std::vector<NameCase> cases = {
        {"plain \u00e9t\u00e9.mp3", "plain \u00e9t\u00e9"},
        {"latin-1 \xe9t\xe9.mp3", "latin-1 \uFFFDt\uFFFD"},
        {"cut short \xe2\x82.mp3", "cut short \uFFFD\uFFFD"},
        {"overlong \xc0\xaf.mp3", "overlong \uFFFD\uFFFD"},
        {"surrogate \xed\xa0\x80.mp3", "surrogate \uFFFD\uFFFD\uFFFD"},
        {"beyond \xf4\x90\x80\x80.mp3", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bell\x07.mp3", "bell\uFFFD"},
        {"line\nbreak.mp3", "line\uFFFDbreak"},
        {"return\r.mp3", "return\uFFFD"},
        {"delete\x7f.mp3", "delete\uFFFD"},
        {"next line\u0085.mp3", "next line\uFFFD"},
        {"not a character \uffff.mp3", "not a character \uFFFD"},
        {"tab\tkept.mp3", "tab\tkept"},
        {"markup <b> & \"q\" 'a'.mp3", "markup <b> & \"q\" 'a'"},
    };
    media.mkdir("Names");
    for (const auto& c : cases)
        media.write("Names/" + c.name, 3);
    browse("0", "BrowseDirectChildren");
    const Browsed b = browse(idOf(media.file("Names")), "BrowseDirectChildren");
    EXPECT_EQ(cases.size(), b.returned);
    EXPECT_EQ(cases.size(), b.total);
    // Parsing shows that the document is well formed, and it undoes the escaping, so the markup
    // case is compared with its plain title.
    Kivo::XML::DOMParser parser;
    Kivo::AutoPtr<Kivo::XML::Document> pDocument;
    ASSERT_NO_THROW(pDocument = parser.parseString(b.result)) << b.result;
    Kivo::AutoPtr<Kivo::XML::NodeList> pTitles =
        pDocument->getElementsByTagNameNS(ContentDirectory1Impl::DC_NAMESPACE, "title");
    std::set<std::string> titles;
    for (unsigned long i = 0; i < pTitles->length(); ++i)
        titles.insert(pTitles->item(i)->collectText());
    for (const auto& c : cases)
    {
        EXPECT_EQ(1u, titles.count(c.title)) << c.title;
        // Each is served by its URL, bytes and all.
        const std::string path = media.file("Names/" + c.name);
        // The id is taken from the bytes of the path and not from the title, so a name whose title
        // had to be altered can still be looked up.
        EXPECT_NE(std::string::npos, browse(idOf(path), "BrowseMetadata").result.find("size=\"3\""))
            << c.title;
    }
}

TEST_F(ContentDirectory, MediaValuesAreLookedUpByLowerCaseExtension)
{
    media.application.config().setString("media.mimeType.mp3", "audio/mpeg");
    EXPECT_EQ("mp3", extensionOf("Song.MP3"));
    EXPECT_EQ("", extensionOf("README"));
    EXPECT_EQ("audio/mpeg", mimeTypeFor(extensionOf("Song.MP3")));
    EXPECT_EQ("application/octet-stream", mimeTypeFor("ogg"));
    // Only the MIME type was set for mp3, so these three show that each value falls back to its
    // default separately.
    EXPECT_EQ("object.item", upnpClassFor("mp3"));
    EXPECT_EQ("", dlnaProfileFor("mp3"));
    EXPECT_EQ("00000000", dlnaFlagsFor("mp3"));
}

TEST(ShippedSettings, GiveCommonMediaTheirRegisteredTypesAndMatchingClasses)
{
    // Reads the settings file the sample ships with, found relative to the test directory. The
    // macro must expand to a string literal, because it is joined to the text after it.
    Kivo::AutoPtr<Kivo::Util::PropertyFileConfiguration> pSettings =
        new Kivo::Util::PropertyFileConfiguration(CONTENTHOSTDEMO_TEST_DIR "/../contenthostdemo.properties");
    for (const char* extension : {"mp3", "flac", "wav", "mp4", "mkv", "jpg", "png"})
        EXPECT_TRUE(pSettings->hasProperty(std::string("media.mimeType.") + extension)) << extension;
    // Each type is an audio, video or image type, and the item's class says
    // the same kind.
    const std::vector<std::pair<std::string, std::string>> kinds = {{"audio/", "object.item.audioItem"},
                                                                    {"video/", "object.item.videoItem"},
                                                                    {"image/", "object.item.imageItem"}};
    std::vector<std::string> extensions;
    pSettings->keys("media.mimeType", extensions);
    EXPECT_FALSE(extensions.empty());
    for (const auto& extension : extensions)
    {
        const std::string type = pSettings->getString("media.mimeType." + extension);
        // A missing class reads as "" and so fails the match below, with the extension named in
        // the message.
        const std::string upnpClass = pSettings->getString("media.class." + extension, "");
        bool matched = false;
        // Type and class must match in the same pair, so "audio/mpeg" with a video class fails. A
        // bare "audio/" fails as well, since something must follow the prefix; a longer class such
        // as "object.item.audioItem.musicTrack" passes.
        for (const auto& [prefix, classPrefix] : kinds)
            matched =
                matched || (type.compare(0, prefix.size(), prefix) == 0 && type.size() > prefix.size() &&
                            upnpClass.compare(0, classPrefix.size(), classPrefix) == 0);
        EXPECT_TRUE(matched) << extension << ": " << type << ", " << upnpClass;
    }
}

TEST_F(ContentDirectory, ErrorsCarryTheirUPnPCodes)
{
    media.write("never-listed.bin", 1);
    // Shared placeholders for the output arguments of the calls below; their contents are not
    // checked.
    std::string s;
    Kivo::UInt32 u = 0;
    const Kivo::URI uri;
    struct ErrorCase
    {
        std::string name;
        std::function<void()> call;
        int code;
        std::string message;
    };
    // 701 stands for an unknown object, 601 for a bad argument value and 602 for an action that is
    // not offered. The file of the second case exists, but its folder was never listed, so its id
    // is as unknown as "1234". The flag is compared with case, so "browsemetadata" is refused.
    const std::vector<ErrorCase> cases = {
        {"unknown id", [&] { browse("1234", "BrowseMetadata"); }, 701, "No such object"},
        {"id never listed", [&] { browse(idOf(media.file("never-listed.bin")), "BrowseMetadata"); }, 701,
         "No such object"},
        {"unknown id, children", [&] { browse("1234", "BrowseDirectChildren"); }, 701, "No such object"},
        {"bad flag", [&] { browse("0", "browsemetadata"); }, 601, "browseFlag"},
        {"CreateObject", [&] { directory.createObject("0", "", s, s); }, 602, "CreateObject"},
        {"CreateReference", [&] { directory.createReference("0", "1", s); }, 602, "CreateReference"},
        {"DeleteResource", [&] { directory.deleteResource(uri); }, 602, "DeleteResource"},
        {"DestroyObject", [&] { directory.destroyObject("0"); }, 602, "DestroyObject"},
        {"ExportResource", [&] { directory.exportResource(uri, uri, u); }, 602, "ExportResource"},
        {"GetTransferProgress", [&] { directory.getTransferProgress(0, s, s, s); }, 602,
         "GetTransferProgress"},
        {"ImportResource", [&] { directory.importResource(uri, uri, u); }, 602, "ImportResource"},
        {"Search", [&] { directory.search("0", "", "*", 0, 0, "", s, u, u, u); }, 602, "Search"},
        {"StopTransferResource", [&] { directory.stopTransferResource(1); }, 602, "StopTransferResource"},
        {"UpdateObject", [&] { directory.updateObject("0", "", ""); }, 602, "UpdateObject"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call();
            ADD_FAILURE() << "no error";
        }
        catch (const Kivo::UPnP::UPnPException& exc)
        {
            EXPECT_EQ(c.code, exc.code());
            EXPECT_EQ(c.message, exc.message());
        }
    }
}

TEST_F(ContentDirectory, QueriesAndInitialEventValues)
{
    // Outputs start with values that are not expected, so an empty or zero answer proves that it
    // was written.
    std::string caps = "x";
    directory.getSearchCapabilities(caps);
    EXPECT_EQ("", caps);
    caps = "x";
    directory.getSortCapabilities(caps);
    EXPECT_EQ("", caps);
    Kivo::UInt32 id = 9;
    directory.getSystemUpdateID(id);
    EXPECT_EQ(0u, id);
    using State = std::vector<std::pair<std::string, std::string>>;
    // The order of the pairs is compared too. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((State{{"ContainerUpdateIDs", ""}, {"SystemUpdateID", "0"}, {"TransferIDs", ""}}),
              directory.provideState());
}

TEST(ConnectionManager, AnswersAreFixed)
{
    ConnectionManager1Impl manager;
    std::string source = "x", sink = "x", ids = "x";
    manager.getProtocolInfo(source, sink);
    EXPECT_EQ("http-get:*:*:*", source);
    EXPECT_EQ("", sink);
    manager.getCurrentConnectionIDs(ids);
    EXPECT_EQ("", ids);
    // An ordinary id, a negative one and the largest 32-bit value must all give the same answer,
    // with no error for an unknown connection.
    for (const Kivo::Int32 connection : {0, -1, 2147483647})
    {
        Kivo::Int32 rcs = 5, av = 5, peer = 5;
        std::string info, peerManager = "x", direction, status;
        manager.getCurrentConnectionInfo(connection, rcs, av, info, peerManager, peer, direction, status);
        // All seven outputs are turned into text and compared at once, so a failure shows the
        // whole answer.
        EXPECT_EQ((std::vector<std::string>{"-1", "-1", "http-get:*:*:*", "", "-1", "Output", "OK"}),
                  (std::vector<std::string>{std::to_string(rcs), std::to_string(av), info, peerManager,
                                            std::to_string(peer), direction, status}));
        Kivo::Int32 id = 5;
        manager.prepareForConnection("http-get:*:audio/mpeg:*", "uuid:x/CM", connection, "Input", id, av,
                                     rcs);
        // The outputs come in the order id, av, rcs here, while getCurrentConnectionInfo() gives
        // rcs before av. Here the loop's value is passed as the peer's connection id, and the id
        // returned is 0 whatever it is.
        EXPECT_EQ((std::vector<Kivo::Int32>{0, -1, -1}), (std::vector<Kivo::Int32>{id, av, rcs}));
        EXPECT_NO_THROW(manager.connectionComplete(connection));
    }
    using State = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((State{{"CurrentConnectionIDs", ""},
                     {"SinkProtocolInfo", ""},
                     {"SourceProtocolInfo", "http-get:*:*:*"}}),
              manager.provideState());
}

} // namespace
