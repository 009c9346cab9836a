// The "DataTables" store on the host DOM: round trips through a saved file,
// the write modes, read-only tables, and damaged files that lose no valid entry
// and are never saved over.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/dom_helpers.h"
#include "common/stores/setting_store.h"
#include "tests/support/host_fixture.h"
#include "tests/support/planted_definitions.h"

namespace {

// Drives SettingStore through XML files on the host's disk and checks what comes back through the
// store as well as the bytes on disk. The fixture plants definitions for one driver, with settings
// in classes 2 and 3, and builds the DefinitionView that the stores and blocks are made from.
// WriteBlock and RemoveBlock change only the tree held by the store; Save carries it to kPath, so
// tests open a second store on the same path to see what was really saved. Failing saves are
// checked the other way round: the old bytes must still be there, and no temporary file may
// remain.
constexpr const char16_t* kDriver = u"Store Driver";
constexpr const char16_t* kFolder = u"C:\\ProgramData\\Stores";
constexpr const char16_t* kPath = u"C:\\ProgramData\\Stores\\USER.XML";
// The saved XML spells these ids in decimal: 0x20001 is 131073 and 0x30001 is 196609. The
// hand-written stores below use the decimal form, so a changed id has to be changed there too.
constexpr INT kName = 0x20001;
constexpr INT kWidth = 0x20002;
constexpr INT kLength = 0x20003;
constexpr INT kNotStored = 0x20004;
constexpr INT kPattern = 0x30001;
constexpr INT kAngle = 0x30002;
constexpr INT kOffset = 0x30003;
constexpr INT kItalic = 0x30004;

// Blocks are released with MemFree, not delete, so a plain unique_ptr would hand them to the wrong
// allocator.
struct BlockFree {
    void operator()(SettingBlock* block) const { MemFree(block); }
};
using BlockPtr = std::unique_ptr<SettingBlock, BlockFree>;

// Gives each test its own planted driver, view and store folder. The store itself is left to the
// tests, because when it is opened, and what lies on disk at that moment, is what they vary.
class SettingStores : public HostTest {
protected:
    // The registries are emptied before planting, so definitions of an earlier test cannot mix in,
    // and the view is built only once the definitions it is to show exist.
    void SetUp() override
    {
        HostTest::SetUp();
        ClearRegistries();
        // The defaults matter to the tests: an entry that is skipped on reading shows up as 2100,
        // 2970, 45 or 0. Width and length also carry ranges, and kNotStored is the one definition
        // with a dataOption; the round trip expects it to be left out of the store.
        PlantDefinitions(kDriver, {
            {.id = kName, .type = u"string", .value = u"", .dataSize = 32, .dataClass = 2},
            {.id = kWidth, .type = u"int", .value = u"2100", .dataClass = 2, .lower = 760, .upper = 2160},
            {.id = kLength, .type = u"int", .value = u"2970", .dataClass = 2, .lower = 1270, .upper = 3556},
            {.id = kNotStored, .type = u"bool", .value = u"false", .dataClass = 2, .dataOption = 0x40},
            {.id = kPattern, .type = u"binary", .value = u"", .dataSize = 256, .dataClass = 3},
            {.id = kAngle, .type = u"short", .value = u"45", .dataClass = 3},
            {.id = kOffset, .type = u"int", .value = u"0", .dataClass = 3},
            {.id = kItalic, .type = u"bool", .value = u"false", .dataClass = 3},
        });
        // The spooler structure wants a writable pointer, but this one points at a string literal,
        // so nothing may write through it.
        info_.pDriverName = const_cast<LPWSTR>(kDriver);
        view_ = std::make_unique<DefinitionView>(nullptr, &info_);
        // An output stream creates a file but no folders, so the folder has to exist before
        // WriteFile or a save.
        std::filesystem::create_directories(host::LinuxPathOf(kFolder));
    }
    // Undoes SetUp in reverse: the view goes first, while the driver data and the registries still
    // exist, and the base fixture goes last.
    void TearDown() override
    {
        view_.reset();
        FreeAllDriverData();
        ClearRegistries();
        HostTest::TearDown();
    }

    // Builds a class 2 block from the defaults and then sets its name twice, once as the block's
    // own name and once as the kName setting; in the file these are the table's name attribute and
    // a DataEntry. Length and kNotStored keep their defaults. Callers pass widths within
    // 760..2160, since a value outside its range is dropped on reading.
    BlockPtr Paper(UINT number, const WCHAR* name, DWORD width)
    {
        BlockPtr block(BuildSettingBlock(view_.get(), 2, number));
        SetSettingBlockName(block.get(), name);
        SetSettingString(block.get(), kName, name);
        SetSettingDword(block.get(), kWidth, width);
        return block;
    }
    // Reads in binary mode so that comparisons are exact to the byte. A missing file gives an
    // empty string here, the same as an empty file.
    std::string FileBytes() const
    {
        std::ifstream in(host::LinuxPathOf(kPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Unlike FileBytes, tells a missing file from an empty one, so a kept copy that was never made
    // fails with a readable message.
    static std::string BytesOf(const std::u16string& path)
    {
        std::ifstream in(host::LinuxPathOf(path), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    // Replaces whatever is at kPath. The stream is a temporary that closes at the end of the
    // statement, so the content is complete on disk before a store opens it.
    void WriteFile(const std::string& content) const
    {
        std::ofstream(host::LinuxPathOf(kPath), std::ios::binary) << content;
    }
    // Entries of the category's table with that id, as the DOM sees them.
    static std::vector<INT> EntryIds(SettingStore& store, UINT category, INT id)
    {
        std::vector<INT> ids;
        IXMLDOMElement* table = nullptr;
        // No such table gives an empty list, not a test failure, so callers have to compare with
        // the ids or the count they expect. On success the table comes with a reference, which is
        // released below.
        if (FAILED(store.FindDataTable(category, kStoreById, 0, id, &table)))
            return ids;
        ChildElements entries(table, u"DataEntry");
        // Walks the elements directly and not through ReadBlock, so entries that reading would
        // skip, with an unknown id or a bad value, are counted too. Each element handed out by
        // Next is released here.
        while (IXMLDOMElement* entry = entries.Next()) {
            WCHAR text[16];
            // Sixteen characters hold the longest INT, "-2147483648", which has 11, and its
            // terminator.
            GetAttributeText(entry, u"id", text, 16);
            ids.push_back(_wtoi(text));
            entry->Release();
        }
        table->Release();
        return ids;
    }

    // Declared before view_, which was given its address, so it is destroyed after the view.
    PRINTER_INFO_2W info_{};
    std::unique_ptr<DefinitionView> view_;
};

}  // namespace

// A path without a file counts as a new, empty store and not as an unreadable one. Saving it
// untouched must still produce a file that loads again.
TEST_F(SettingStores, MissingFileSavedAtOnceHoldsAnEmptyRoot)
{
    {
        SettingStore store(view_.get(), kPath);
        EXPECT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.Unreadable());
        EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(kPath)));   // nothing before Save
        EXPECT_TRUE(store.Save());
    }
    std::string bytes = FileBytes();
    EXPECT_NE(std::string::npos, bytes.find("<?xml"));
    EXPECT_NE(std::string::npos, bytes.find("DataTables"));
    // With no block written there is not even an empty class element, only the root.
    EXPECT_EQ(std::string::npos, bytes.find("DataClass"));
    EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(std::u16string(kPath) + u".tmp")));
    SettingStore reopened(view_.get(), kPath);
    EXPECT_FALSE(reopened.Unreadable());
    EXPECT_EQ(0u, reopened.CountBlocks(2, nullptr, 0));
}

// The main round trip. One block of each class is filled with values that a careless conversion
// would spoil, then saved and read back through a fresh store, so that nothing can come from the
// first store's memory.
TEST_F(SettingStores, WrittenSavedReopenedReadsBackEqual)
{
    BlockPtr paper = Paper(356, u"Index card", 1016);
    // Set away from its default of 0; otherwise the later check could not tell a value that was
    // left out from one that was stored.
    SetSettingDword(paper.get(), kNotStored, 1);
    BlockPtr mark(BuildSettingBlock(view_.get(), 3, 100));
    BYTE pattern[256];
    // The pattern runs from 255 down to 0, so every byte value occurs once, including a zero in
    // last place that a string-like treatment would lose.
    for (int i = 0; i < 256; ++i)
        pattern[i] = static_cast<BYTE>(255 - i);
    ASSERT_EQ(kSettingChanged, SetSettingBinary(mark.get(), kPattern, pattern, 256));
    // A negative short passes through a DWORD as 0xFFFFFFA6 and has to come back with its sign
    // extended in the same way.
    ASSERT_EQ(kSettingChanged, SetSettingDword(mark.get(), kAngle, static_cast<DWORD>(-90)));
    // As an int this is -2147483648, the lowest value there is, so the text form must keep its
    // sign.
    ASSERT_EQ(kSettingChanged, SetSettingDword(mark.get(), kOffset, 0x80000000u));
    // Assigned and not or-ed, so read-only is the block's single flag, and the memcmp below can
    // match a block just read from disk.
    mark->flags = kSettingBlockReadOnly;
    {
        SettingStore store(view_.get(), kPath);
        ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
        ASSERT_TRUE(store.WriteBlock(mark.get(), kStoreAppend));
        ASSERT_TRUE(store.Save());
    }
    SettingStore store(view_.get(), kPath);
    // The -1 marks show how far the array is written: with one table found, the second slot must
    // stay as it was.
    INT ids[2] = {-1, -1};
    EXPECT_EQ(1u, store.CountBlocks(2, ids, 2));
    EXPECT_EQ(356, ids[0]);
    EXPECT_EQ(-1, ids[1]);

    BlockPtr markBack(store.ReadBlock(3, 100, kStoreById));
    ASSERT_NE(nullptr, markBack);
    ASSERT_EQ(mark->totalSize, markBack->totalSize);
    EXPECT_EQ(0, std::memcmp(mark.get(), markBack.get(), mark->totalSize));   // read-only flag included

    BlockPtr paperBack(store.ReadBlock(2, 0, kStoreByPosition));
    ASSERT_NE(nullptr, paperBack);
    EXPECT_EQ(0u, GetSettingDword(paperBack.get(), kNotStored));   // never stored: the default again
    // Brings the original to the state expected after reloading, since its 1 was never written;
    // only then can the whole blocks be compared.
    SetSettingDword(paper.get(), kNotStored, 0);
    EXPECT_EQ(0, std::memcmp(paper.get(), paperBack.get(), paper->totalSize));
    std::vector<INT> stored = EntryIds(store, 2, 356);
    // The length was never set, yet it is stored with its default of 2970. Only kNotStored is
    // missing.
    EXPECT_EQ((std::vector<INT>{kName, kWidth, kLength}), stored);
    // Positions count from 0 within a class, so 1 is already past the only paper.
    EXPECT_EQ(nullptr, store.ReadBlock(2, 1, kStoreByPosition));
    // Table 100 exists in class 3, so the null comes from 7 being no lookup mode.
    EXPECT_EQ(nullptr, store.ReadBlock(3, 100, 7));
}

// Writes the same id twice in each mode to see which block wins, then checks that a read-only
// table withstands both replacing and removing while its neighbour can still go.
TEST_F(SettingStores, WriteModesAndReadOnlyTables)
{
    // The first block always has width 1000 and the second 1500, so the width read back tells
    // which of them a lookup by id finds.
    struct Case { const char* name; INT secondMode; BOOL secondResult; UINT tables; DWORD width; };
    const Case cases[] = {
        {"append twice", kStoreAppend, TRUE, 2, 1000},
        {"add if absent", kStoreAddIfAbsent, FALSE, 1, 1000},
        {"replace", kStoreReplace, TRUE, 1, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case calls Save, so kPath never comes into being and each round starts from an empty
        // store.
        SettingStore store(view_.get(), kPath);
        BlockPtr first = Paper(356, u"First", 1000);
        BlockPtr second = Paper(356, u"Second", 1500);
        ASSERT_TRUE(store.WriteBlock(first.get(), kStoreAddIfAbsent));
        EXPECT_EQ(c.secondResult, store.WriteBlock(second.get(), c.secondMode));
        EXPECT_EQ(c.tables, store.CountBlocks(2, nullptr, 0));
        // After appending twice, two tables share id 356 and the lookup returns the earlier one,
        // hence width 1000 in that case.
        BlockPtr found(store.ReadBlock(2, 356, kStoreById));
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(c.width, GetSettingDword(found.get(), kWidth));
    }

    SettingStore store(view_.get(), kPath);
    BlockPtr locked = Paper(400, u"Locked", 900);
    locked->flags |= kSettingBlockReadOnly;
    ASSERT_TRUE(store.WriteBlock(locked.get(), kStoreAppend));
    BlockPtr other = Paper(401, u"Other", 800);
    ASSERT_TRUE(store.WriteBlock(other.get(), kStoreAppend));
    BlockPtr replacement = Paper(400, u"Replacement", 1200);
    EXPECT_FALSE(store.WriteBlock(replacement.get(), kStoreReplace));
    // RemoveBlock returns how many tables went. The locked table gives 0 whether named by id or by
    // position, and so does an id that does not exist.
    EXPECT_EQ(0, store.RemoveBlock(2, 400, kStoreById));
    EXPECT_EQ(0, store.RemoveBlock(2, 0, kStoreByPosition));
    EXPECT_EQ(0, store.RemoveBlock(2, 999, kStoreById));
    BlockPtr kept(store.ReadBlock(2, 400, kStoreById));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(900u, GetSettingDword(kept.get(), kWidth));
    EXPECT_EQ(kSettingBlockReadOnly, kept->flags);
    // Table 400 was appended first and holds position 0, so position 1 is the unlocked 401.
    EXPECT_EQ(1, store.RemoveBlock(2, 1, kStoreByPosition));
    INT ids[2] = {};
    EXPECT_EQ(1u, store.CountBlocks(2, ids, 2));
    EXPECT_EQ(400, ids[0]);
}

// A replacement that cannot be built must not cost the table it was to replace: the old one may
// only go once the new one is complete.
TEST_F(SettingStores, ReplaceThatFailsMidwayKeepsTheOldTable)
{
    SettingStore store(view_.get(), kPath);
    BlockPtr mark(BuildSettingBlock(view_.get(), 3, 100));
    SetSettingDword(mark.get(), kOffset, 7);
    ASSERT_TRUE(store.WriteBlock(mark.get(), kStoreAppend));
    // A damaged block whose binary slot lies outside it: its table cannot be built.
    BlockPtr broken(CloneSettingBlock(mark.get()));
    SettingEntry* pattern = FindSettingEntry(broken.get(), kPattern);
    ASSERT_NE(nullptr, pattern);
    // For a binary setting the entry's value is the place of its bytes within the block, so
    // totalSize points just past the end.
    pattern->value = broken->totalSize;
    // Makes the broken block differ from the stored one, 8 against 7, so that a half-made
    // replacement would show in the value read at the end.
    SetSettingDword(broken.get(), kOffset, 8);
    EXPECT_FALSE(store.WriteBlock(broken.get(), kStoreReplace));
    EXPECT_EQ(1u, store.CountBlocks(3, nullptr, 0));
    BlockPtr kept(store.ReadBlock(3, 100, kStoreById));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(7u, GetSettingDword(kept.get(), kOffset));
}

// Each table mixes entries that fail for one reason each with entries that are good. A bad entry
// leaves its setting at the default and must not affect its neighbours or the table.
TEST_F(SettingStores, DamagedEntriesAreSkippedAndTheRestIsRead)
{
    // The ids are the constants above in decimal: 131073 to 131076 are kName to kNotStored, and
    // 196609 to 196612 are kPattern to kItalic. Id 777 has no definition at all.
    WriteFile(
        "<?xml version='1.0' encoding='UTF-8'?>\n<DataTables>\n<DataClass class=\"2\">\n"
        "<DataTable class=\"2\" id=\"357\" name=\"Damaged\" readonly=\"true\">\n"
        "<DataEntry id=\"131073\" type=\"string\">Thirty-two characters are too many</DataEntry>\n"
        "<DataEntry id=\"131074\" type=\"int\"> 1234 </DataEntry>\n"
        "<DataEntry id=\"131075\" type=\"int\">99999</DataEntry>\n"
        "<DataEntry id=\"131076\" type=\"string\">1</DataEntry>\n"
        "<DataEntry id=\"777\" type=\"int\">5</DataEntry>\n"
        "</DataTable>\n"
        "<DataTable class=\"2\" id=\"358\" name=\"Good\" readonly=\"false\">\n"
        "<DataEntry id=\"131073\" type=\"string\">Fine</DataEntry>\n"
        "<DataEntry id=\"131075\" type=\"int\">12abc</DataEntry>\n"
        "<DataEntry id=\"131074\" type=\"bogus\">800</DataEntry>\n"
        "</DataTable>\n"
        "<DataTable class=\"3\" id=\"100\" name=\"Filed wrongly\" readonly=\"false\"/>\n"
        "</DataClass>\n<DataClass class=\"3\">\n"
        "<DataTable class=\"3\" id=\"101\" name=\"Marks\" readonly=\"false\">\n"
        "<DataEntry id=\"196609\" type=\"binary\">@@@@</DataEntry>\n"
        "<DataEntry id=\"196610\" type=\"int\">40000</DataEntry>\n"
        "<DataEntry id=\"196611\" type=\"int\">-2147483648</DataEntry>\n"
        "<DataEntry id=\"196612\" type=\"int\">2</DataEntry>\n"
        "</DataTable>\n"
        "<DataTable class=\"3\" id=\"102\" name=\"Long binary\" readonly=\"false\">\n"
        "<DataEntry id=\"196609\" type=\"binary\">" + std::string(348, 'A') + "</DataEntry>\n"
        "<DataEntry id=\"196611\" type=\"int\">2147483648</DataEntry>\n"
        "<DataEntry id=\"196610\" type=\"int\">-5</DataEntry>\n"
        "</DataTable>\n"
        "<DataTable class=\"3\" id=\"103\" name=\"Short binary\" readonly=\"false\">\n"
        "<DataEntry id=\"196609\" type=\"binary\">AQ ID\nBA==</DataEntry>\n"
        "</DataTable>\n</DataClass>\n</DataTables>\n");
    // Taken before the store is opened, so that a rewrite during opening or reading would show.
    const std::string original = FileBytes();
    SettingStore store(view_.get(), kPath);
    EXPECT_FALSE(store.Unreadable());

    BlockPtr damaged(store.ReadBlock(2, 357, kStoreById));
    ASSERT_NE(nullptr, damaged);
    EXPECT_EQ(kSettingBlockReadOnly, damaged->flags);   // read-only, and the changed flag is clear
    EXPECT_EQ(0, lstrcmpW(u"Damaged", damaged->name));
    EXPECT_EQ(0, lstrcmpW(u"", GetSettingString(damaged.get(), kName)));   // 34 characters do not fit 32
    // The blanks around " 1234 " are accepted, and 1234 lies within 760..2160.
    EXPECT_EQ(1234u, GetSettingDword(damaged.get(), kWidth));
    EXPECT_EQ(2970u, GetSettingDword(damaged.get(), kLength));           // outside 1270..3556
    EXPECT_EQ(0u, GetSettingDword(damaged.get(), kNotStored));           // a string for a bool

    BlockPtr good(store.ReadBlock(2, 358, kStoreById));
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(0, lstrcmpW(u"Fine", GetSettingString(good.get(), kName)));
    // "12abc" is refused as a whole; it is not cut to its leading 12.
    EXPECT_EQ(2970u, GetSettingDword(good.get(), kLength));
    // 800 would be within the range, so here the unknown type alone rejects the entry.
    EXPECT_EQ(2100u, GetSettingDword(good.get(), kWidth));
    EXPECT_EQ(nullptr, store.ReadBlock(2, 100, kStoreById));   // a table of class 3 under class 2

    BlockPtr marks(store.ReadBlock(3, 101, kStoreById));
    ASSERT_NE(nullptr, marks);
    UINT size = 0;
    const BYTE* bytes = GetSettingBinary(marks.get(), kPattern, &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(256u, size);
    // "@@@@" is not Base64, so the pattern stays at its default of 256 zero bytes.
    EXPECT_EQ(std::vector<BYTE>(256, 0), std::vector<BYTE>(bytes, bytes + 256));
    EXPECT_EQ(45u, GetSettingDword(marks.get(), kAngle));              // 40000 is no short
    EXPECT_EQ(0x80000000u, GetSettingDword(marks.get(), kOffset));
    EXPECT_EQ(0u, GetSettingDword(marks.get(), kItalic));              // 2 is no bool

    BlockPtr longer(store.ReadBlock(3, 102, kStoreById));
    ASSERT_NE(nullptr, longer);
    bytes = GetSettingBinary(longer.get(), kPattern, &size);
    // 348 Base64 characters decode to 348 / 4 * 3 = 261 bytes, 5 more than the slot holds. The
    // entry is dropped and not shortened, though a run of 'A' decodes to zeros and would look the
    // same.
    EXPECT_EQ(std::vector<BYTE>(256, 0), std::vector<BYTE>(bytes, bytes + 256));   // 261 bytes do not fit
    // 2147483648 is one above the highest int, so the offset keeps its default of 0.
    EXPECT_EQ(0u, GetSettingDword(longer.get(), kOffset));
    // The definition says short and the entry says int. Such a number is taken as long as it fits:
    // -5 does, 40000 above does not.
    EXPECT_EQ(static_cast<DWORD>(-5), GetSettingDword(longer.get(), kAngle));

    BlockPtr shorter(store.ReadBlock(3, 103, kStoreById));
    ASSERT_NE(nullptr, shorter);
    bytes = GetSettingBinary(shorter.get(), kPattern, &size);
    const BYTE start[] = {1, 2, 3, 4, 0};
    // Blanks and line breaks inside Base64 are ignored: "AQIDBA==" gives 1, 2, 3, 4. A value
    // shorter than the slot is accepted, and the byte after it is still 0.
    EXPECT_EQ(0, std::memcmp(start, bytes, sizeof(start)));
    EXPECT_EQ(original, FileBytes());   // reading changes nothing on disk

    // A new record saved beside them keeps every table and entry of the file.
    BlockPtr added = Paper(359, u"Added", 1000);
    ASSERT_TRUE(store.WriteBlock(added.get(), kStoreAppend));
    ASSERT_TRUE(store.Save());
    SettingStore reopened(view_.get(), kPath);
    // Counts 357, 358, the class 3 table filed under class 2, and the new 359. The misfiled table
    // cannot be read as a block, but it is counted and kept.
    EXPECT_EQ(4u, reopened.CountBlocks(2, nullptr, 0));
    // All five entries are still there, unknown id 777 and the refused values included, because
    // saving writes the tree and not the blocks read from it.
    EXPECT_EQ(5u, EntryIds(reopened, 2, 357).size());
    EXPECT_EQ(3u, EntryIds(reopened, 3, 102).size());
}

// A store that does not load starts empty and can be used at once, but the first save must move
// the old content to a free name before it takes over kPath.
TEST_F(SettingStores, UnloadableFileIsKeptAsideOnceThenReplaced)
{
    // Four ways to fail: no XML, XML that ends too early, well-formed XML with a foreign root, and
    // binary bytes after a UTF-8 mark. The last needs its length of 6 spelled out, since a C
    // string would end at the zero byte.
    const std::string contents[] = {
        "this is not XML <<<",
        "<?xml version='1.0'?><DataTables><DataClass class=\"2\">",   // cut short
        "<?xml version='1.0'?><Settings><DataClass class=\"2\"/></Settings>",
        std::string("\xEF\xBB\xBF\x00\x01\x02", 6),
    };
    // The rounds fill ".unreadable", ".unreadable1", ".unreadable2" and ".unreadable3" in turn.
    const std::u16string aside = std::u16string(kPath) + u".unreadable";
    for (size_t i = 0; i < std::size(contents); ++i) {
        SCOPED_TRACE(i);
        // The file of an earlier round keeps its name; this round's goes to the next free one.
        const std::u16string keptAs = i == 0 ? aside : aside + static_cast<char16_t>(u'0' + i);
        // Overwrites the good store that the round before left at kPath.
        WriteFile(contents[i]);
        SettingStore store(view_.get(), kPath);
        EXPECT_TRUE(store.Unreadable());
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(0u, store.CountBlocks(2, nullptr, 0));
        BlockPtr paper = Paper(356, u"New", 1000);
        EXPECT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
        ASSERT_TRUE(store.Save());
        // The state ends with the successful save, since kPath now holds a store that loads; that
        // is why the next save keeps nothing aside.
        EXPECT_FALSE(store.Unreadable());
        EXPECT_EQ(contents[i], BytesOf(keptAs));   // nothing of it lost
        // A second save replaces the new store only: the kept file stays as it was, no new one.
        EXPECT_TRUE(store.Save());
        // Looks for the name the next round would take: ".unreadable1" in round 0, ".unreadable4"
        // in round 3.
        EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(aside + static_cast<char16_t>(u'1' + i))));
        SettingStore reopened(view_.get(), kPath);
        EXPECT_FALSE(reopened.Unreadable());
        EXPECT_EQ(1u, reopened.CountBlocks(2, nullptr, 0));
    }
    EXPECT_EQ(contents[0], BytesOf(aside));
}

// With nowhere to keep the damaged content, Save has to refuse, and the store stays marked as
// unreadable.
TEST_F(SettingStores, UnloadableFileWithNoFreeNameBesideItIsNotSavedOver)
{
    const std::u16string aside = std::u16string(kPath) + u".unreadable";
    // Takes all ten names, the bare one and the suffixes 1 to 9.
    for (int n = 0; n < 10; ++n) {
        std::ofstream(host::LinuxPathOf(n == 0 ? aside : aside + static_cast<char16_t>(u'0' + n))) << n;
    }
    WriteFile("not a store");
    SettingStore store(view_.get(), kPath);
    BlockPtr paper = Paper(356, u"New", 1000);
    ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.Unreadable());
    EXPECT_EQ("not a store", FileBytes());
    EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(std::u16string(kPath) + u".tmp")));
}

TEST_F(SettingStores, SaveKeepsTheStoreFilesAccess)
{
    {
        SettingStore store(view_.get(), kPath);
        ASSERT_TRUE(store.Save());
    }
    // Set-up gives a shared store access for everyone; a save must not take it away.
    using std::filesystem::perms;
    const perms everyone = perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                           perms::others_read | perms::others_write;
    const std::string linuxPath = host::LinuxPathOf(kPath);
    // Set on the finished file, after the store that created it is gone, so the next saves meet it
    // as an existing file.
    std::filesystem::permissions(linuxPath, everyone);
    // The second round saves over a file that a save has itself put in place, so access lost only
    // at that step would show as well.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SettingStore store(view_.get(), kPath);
        BlockPtr paper = Paper(356 + round, u"Shared", 1000);
        ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(everyone, std::filesystem::status(linuxPath).permissions());
    }
    SettingStore reopened(view_.get(), kPath);
    EXPECT_EQ(2u, reopened.CountBlocks(2, nullptr, 0));
}

// Save writes beside the store and swaps the result in, so a save that cannot even create its
// temporary file leaves the old store whole.
TEST_F(SettingStores, SaveGoesThroughATemporaryFile)
{
    {
        SettingStore store(view_.get(), kPath);
        BlockPtr paper = Paper(356, u"Kept", 1000);
        ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
        ASSERT_TRUE(store.Save());
    }
    const std::string saved = FileBytes();
    // The temporary name is taken by a folder: the save fails before the store file is touched.
    std::filesystem::create_directories(host::LinuxPathOf(std::u16string(kPath) + u".tmp"));
    {
        SettingStore store(view_.get(), kPath);
        // The removal succeeds in memory; it is the save after it that fails, so the table must
        // still be there when the file is opened again.
        EXPECT_EQ(1, store.RemoveBlock(2, 356, kStoreById));
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(saved, FileBytes());
    // Clears the name so that the same removal can now be saved, which shows that the failure left
    // nothing behind to block later saves.
    std::filesystem::remove(host::LinuxPathOf(std::u16string(kPath) + u".tmp"));
    SettingStore store(view_.get(), kPath);
    EXPECT_EQ(1u, store.CountBlocks(2, nullptr, 0));
    EXPECT_EQ(1, store.RemoveBlock(2, 356, kStoreById));
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(std::u16string(kPath) + u".tmp")));
    SettingStore reopened(view_.get(), kPath);
    EXPECT_EQ(0u, reopened.CountBlocks(2, nullptr, 0));
}

// The text in a file's encoding; UTF-7 here needs only its form of U+00E9.
std::string InEncoding(const std::u16string& text, const std::string& encoding)
{
    // The UTF-16 form is little-endian: the mark FF FE, then the low byte of each character before
    // the high one, so U+00E9 becomes E9 00. In ISO-8859-1 the same character is the single byte
    // E9.
    std::string bytes = encoding == "UTF-16" ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        if (encoding == "UTF-16")
            bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        else if (encoding == "UTF-7" && c == u'\u00E9')
            bytes += "+AOk-";
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

// The encoding named in the declaration has to match the bytes both on loading and after saving.
// The accented letter is the probe: ASCII alone would look right in the single-byte encodings even
// if the encoding were ignored.
TEST_F(SettingStores, StoresDeclaredInOtherEncodingsSaveAndLoadWithTheirTables)
{
    struct Case {
        const char* encoding;
        std::string savedHead;   // how the saved file starts
    };
    const Case cases[] = {
        {"UTF-7", "<?xml version='1.0' encoding='UTF-8'?>"},   // UTF-7 cannot be written back
        {"UTF-16", InEncoding(u"<?xml version='1.0' encoding='UTF-16'?>", "UTF-16")},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The encoding name is plain ASCII, so widening it character by character is enough.
        const std::u16string text = u"<?xml version='1.0' encoding='" + std::u16string(c.encoding, c.encoding + std::strlen(c.encoding)) +
            u"'?>\n<DataTables>\n<DataClass class=\"2\">\n"
            u"<DataTable class=\"2\" id=\"356\" name=\"Caf\u00E9\" readonly=\"false\">\n"
            u"<DataEntry id=\"131073\" type=\"string\">Caf\u00E9</DataEntry>\n"
            u"<DataEntry id=\"131074\" type=\"int\">1016</DataEntry>\n"
            u"</DataTable>\n</DataClass>\n<DataClass class=\"3\">\n"
            u"<DataTable class=\"3\" id=\"100\" name=\"Mark\" readonly=\"true\">\n"
            u"<DataEntry id=\"196610\" type=\"int\">-90</DataEntry>\n"
            u"</DataTable>\n</DataClass>\n</DataTables>\n";
        WriteFile(InEncoding(text, c.encoding));
        {
            SettingStore store(view_.get(), kPath);
            ASSERT_FALSE(store.Unreadable());
            ASSERT_EQ(1u, store.CountBlocks(2, nullptr, 0));
            // The new block carries the accent too, so the save has to encode text that did not
            // come from the file.
            BlockPtr added = Paper(357, u"Added \u00E9", 1200);
            ASSERT_TRUE(store.WriteBlock(added.get(), kStoreAppend));
            ASSERT_TRUE(store.Save());
        }
        const std::string saved = FileBytes();
        // Compares raw bytes; for UTF-16 that is the mark and 39 characters of two bytes, 80 bytes
        // in all.
        EXPECT_EQ(c.savedHead, saved.substr(0, c.savedHead.size()));
        SettingStore reopened(view_.get(), kPath);
        ASSERT_FALSE(reopened.Unreadable());
        INT ids[2] = {};
        EXPECT_EQ(2u, reopened.CountBlocks(2, ids, 2));
        EXPECT_EQ(356, ids[0]);
        EXPECT_EQ(357, ids[1]);
        BlockPtr paper(reopened.ReadBlock(2, 356, kStoreById));
        ASSERT_NE(nullptr, paper);
        EXPECT_EQ(std::u16string(u"Caf\u00E9"), std::u16string(paper->name));
        EXPECT_EQ(std::u16string(u"Caf\u00E9"), std::u16string(GetSettingString(paper.get(), kName)));
        EXPECT_EQ(1016u, GetSettingDword(paper.get(), kWidth));
        BlockPtr added(reopened.ReadBlock(2, 357, kStoreById));
        ASSERT_NE(nullptr, added);
        EXPECT_EQ(std::u16string(u"Added \u00E9"), std::u16string(GetSettingString(added.get(), kName)));
        BlockPtr mark(reopened.ReadBlock(3, 100, kStoreById));
        ASSERT_NE(nullptr, mark);
        EXPECT_EQ(kSettingBlockReadOnly, mark->flags);
        EXPECT_EQ(static_cast<DWORD>(-90), GetSettingDword(mark.get(), kAngle));
    }
}

// Save reads its temporary file back before it replaces the store. If that check fails, the old
// file stays and the temporary one goes.
TEST_F(SettingStores, ASaveThatDoesNotLoadAgainKeepsTheOldFile)
{
    {
        SettingStore store(view_.get(), kPath);
        BlockPtr paper = Paper(356, u"Kept", 1000);
        ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
        ASSERT_TRUE(store.Save());
    }
    const std::string saved = FileBytes();
    SettingStore store(view_.get(), kPath);
    BlockPtr paper = Paper(357, u"Lost", 1000);
    ASSERT_TRUE(store.WriteBlock(paper.get(), kStoreAppend));
    // Injected only after the store has opened kPath, so the failure falls on the check inside
    // Save.
    host::InjectFailure("IXMLDOMDocument::load");   // the written file does not load back
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(saved, FileBytes());
    EXPECT_FALSE(std::filesystem::exists(host::LinuxPathOf(std::u16string(kPath) + u".tmp")));
    // The failure hit one load only, and the store still holds its unsaved block, so a plain
    // second try saves both 356 and 357.
    EXPECT_TRUE(store.Save());
    SettingStore reopened(view_.get(), kPath);
    EXPECT_EQ(2u, reopened.CountBlocks(2, nullptr, 0));
}

// A store holds one COM initialisation for as long as it lives and gives it back when destroyed.
// Where the DOM cannot be created, its calls must fail quietly and not crash.
TEST_F(SettingStores, BalancesComAndSurvivesWithoutTheDom)
{
    int before = host::ComInitCount();
    {
        SettingStore store(view_.get(), kPath);
        EXPECT_EQ(before + 1, host::ComInitCount());
    }
    EXPECT_EQ(before, host::ComInitCount());
    EXPECT_EQ(0, host::UnbalancedCoUninitializeCount());

    host::FailComCreation(true);
    SettingStore store(view_.get(), kPath);
    EXPECT_FALSE(store.IsOpen());
    BlockPtr paper = Paper(356, u"Lost", 1000);
    EXPECT_FALSE(store.WriteBlock(paper.get(), kStoreAppend));
    EXPECT_EQ(0u, store.CountBlocks(2, nullptr, 0));
    // Without a DOM, reading gives null and counting gives 0, the same answers as for an empty
    // store; IsOpen is what tells the two apart.
    EXPECT_EQ(nullptr, store.ReadBlock(2, 0, kStoreByPosition));
    EXPECT_FALSE(store.Save());
    // Switched back by hand, so that the failure does not outlast this test.
    host::FailComCreation(false);
}
