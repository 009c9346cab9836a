// The DEVMODE layout byte for byte, the full check against damaged blocks, and
// reads and writes through the accessor over planted definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/devmode/private_devmode.h"
#include "tests/support/host_fixture.h"
#include "tests/support/planted_definitions.h"

namespace {

// Reads through memcpy because block fields need not be aligned for their type. The value of the
// first Int item, for example, starts at block byte 30, which is DEVMODE byte 250 and not a
// multiple of 4.
WORD WordAt(const std::vector<BYTE>& bytes, size_t at)
{
    WORD value;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}
DWORD DwordAt(const std::vector<BYTE>& bytes, size_t at)
{
    DWORD value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
void PutWord(std::vector<BYTE>& bytes, size_t at, WORD value) { std::memcpy(bytes.data() + at, &value, 2); }

// Offset of the private block. It starts right behind the public DEVMODEW, so the tests write
// block positions as kBlock plus an offset within the block.
constexpr size_t kBlock = sizeof(DEVMODEW);

// The definitions most tests share: public fields, bits and every private type.
constexpr INT Id(SettingId id) { return static_cast<INT>(id); }

// The ids and their order fix the byte offsets the other tests compute by hand. Settings 65, 70,
// 71, 80, 90, 91, 96, 97 and 98 get an entry in the private block, so adding, removing or resizing
// one of them shifts every item behind it and the expected positions must move too.
std::vector<PlantedSetting> MixedDefinitions()
{
    // A row starts with id, type name and default text, followed by the data size and the data
    // mode. The size counts characters including the NUL for a string and bytes for a binary:
    // "abcdefg" with size 5 is stored as "abcd" plus NUL, while AQID with size 3 gives the bytes
    // 1, 2, 3.
    return {
        {Id(SettingId::Orientation), u"short", u"1"},
        {Id(SettingId::PaperSize), u"short", u"9"},
        {Id(SettingId::Copies), u"short", u"1", 4, 0, 0, 1, 999},
        {Id(SettingId::FormName), u"string", u"A4", 32},
        {Id(SettingId::LogPixels), u"ushort", u"300"},
        {Id(SettingId::FieldOrientation), u"bool", u"true"},
        {Id(SettingId::FieldPaperLength), u"bool", u"true"},   // follows the paper default, not its own
        {Id(SettingId::FieldCopies), u"bool", u"false"},
        {43, u"bool", u"true"},   // no dmFields bit
        {65, u"bool", u"true"},
        {70, u"ushort", u"65534"},
        {71, u"short", u"65534"},
        {80, u"int", u"-7"},
        {90, u"string", u"abcdefg", 5},
        {91, u"binary", u"AQID", 3},
        {95, u"int", u"42", 4, 4},    // not in the DEVMODE
        {96, u"bool", u"true", 4, 1},    // fixed: never set
        {97, u"int", u"2", 4, 3},
        {98, u"string", u"xyz", 0},   // a 0-character slot
        {0x10001, u"int", u"5", 4, 0, 1},
    };
}

// Each test plants its definitions for kPlantedDriver, calls Build for a default DEVMODE and then
// inspects or damages the bytes. Planting has to come before Build, because the layout is derived
// from the definitions.
class DevmodeLayout : public HostTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the registry and driver data
        // calls run inside its lifetime. Clearing here as well as in TearDown keeps leftovers of
        // an earlier test out of this one.
        HostTest::SetUp();
        ClearRegistries();
        FreeAllDriverData();
        info_.pDriverName = const_cast<LPWSTR>(kPlantedDriver);
        // Longer than the 31 characters plus NUL that dmDeviceName can hold, so each build also
        // has to cut the name. The const_cast only satisfies the structure's pointer type; the
        // literal must not be written to.
        info_.pPrinterName = const_cast<LPWSTR>(u"A printer whose name is longer than thirty-one characters");
    }
    void TearDown() override
    {
        FreeAllDriverData();
        ClearRegistries();
        HostTest::TearDown();
    }

    // Size query, then a build into exactly that size (poisoned first: the builder must write zeroes itself
    // only where it writes; callers give zeroed memory, so the poison is cleared before the build).
    std::vector<BYTE> Build(DWORD* neededOut = nullptr)
    {
        DWORD needed = 0xDEADBEEF;
        // Without a buffer the call returns FALSE yet still stores the required size, so FALSE
        // alone doesn't mean that nothing was reported. The second call passes exactly that size
        // and must report the same number again.
        EXPECT_FALSE(BuildDefaultDevmode(nullptr, &info_, nullptr, 0, &needed));
        std::vector<BYTE> bytes(needed, 0);
        EXPECT_TRUE(BuildDefaultDevmode(nullptr, &info_, reinterpret_cast<DEVMODEW*>(bytes.data()), needed, &needed));
        EXPECT_EQ(bytes.size(), needed);
        if (neededOut != nullptr)
            *neededOut = needed;
        return bytes;
    }

    // Computes the driver name hash independently of DriverNameHash, so the header check doesn't
    // compare the function with itself. DWORD arithmetic wraps modulo 2^32, which is part of the
    // stored value.
    static DWORD ExpectedHash()
    {
        DWORD hash = 0;
        for (const char16_t* p = kPlantedDriver; *p != 0; ++p)
            hash = hash * kDriverNameHashMultiplier + *p;
        return hash;
    }

    // Value-initialized, so each member other than the two names set in SetUp is null or zero.
    PRINTER_INFO_2W info_{};
};

}  // namespace

TEST(DevmodeRecords, LayoutIsPersistent)
{
    EXPECT_EQ(220u, sizeof(DEVMODEW));
    EXPECT_EQ(20u, sizeof(PrivateDevmodeHeader));
    // Compares four bytes only: the signature is stored in the header without a terminating NUL.
    EXPECT_EQ(0, std::memcmp(kPrivateDevmodeSignature, "XDMV", 4));
    // Field rows agree with the DEVMODEW declaration.
    EXPECT_EQ(offsetof(DEVMODEW, dmFormName), FindDevmodeField(Id(SettingId::FormName))->offset);
    EXPECT_EQ(offsetof(DEVMODEW, dmPanningHeight), FindDevmodeField(Id(SettingId::PanningHeight))->offset);
    EXPECT_EQ(offsetof(DEVMODEW, dmLogPixels), FindDevmodeField(Id(SettingId::LogPixels))->offset);
    // 43, 44, 45 and 56 are bit ids without a bit; the others lie outside the bit range.
    for (INT id : {43, 44, 45, 56, kLastPublicFieldId, kFirstPrivateSettingId})
        EXPECT_EQ(nullptr, FindDevmodeFieldBit(id)) << id;
    EXPECT_EQ(static_cast<DWORD>(DM_FORMNAME), FindDevmodeFieldBit(Id(SettingId::FieldFormName))->mask);
    EXPECT_EQ(Id(SettingId::FieldFormName), g_devmodeFieldBitTable[1].id);   // stored order: the left half first
    // Every row is found by its id, and nothing else is.
    for (const DevmodeField* row = g_devmodeFieldTable; row->id != kFieldTableEnd; ++row)
        EXPECT_EQ(row, FindDevmodeField(row->id)) << row->id;
    for (const DevmodeFieldBit* row = g_devmodeFieldBitTable; row->id != kFieldTableEnd; ++row)
        EXPECT_EQ(row, FindDevmodeFieldBit(row->id)) << row->id;
    // kFieldTableEnd is the id of the closing row. A lookup that tested for a match before testing
    // for the end would wrongly return that row.
    for (INT id : {-1, 0, kFirstFieldBitId, INT{kFieldTableEnd}})
        EXPECT_EQ(nullptr, FindDevmodeField(id)) << id;
    for (INT id : {-1, 0, kLastFieldBitId + 1, INT{kFieldTableEnd}})
        EXPECT_EQ(nullptr, FindDevmodeFieldBit(id)) << id;
    EXPECT_EQ(0u, DriverNameHash(u""));
    EXPECT_EQ(0u, DriverNameHash(nullptr));
    // Pins the order of the steps, multiply first and then add the next character, so "AB" and
    // "BA" hash differently.
    EXPECT_EQ(static_cast<DWORD>(u'A') * kDriverNameHashMultiplier + u'B', DriverNameHash(u"AB"));
}

TEST_F(DevmodeLayout, NoPrivateSettingsGiveTheEmptyBlock)
{
    // Both settings live in public DEVMODEW fields and therefore get no entry in the private
    // block.
    PlantDefinitions(kPlantedDriver,
                     {{Id(SettingId::Orientation), u"short", u"2"}, {Id(SettingId::PaperSize), u"short", u"9"}});
    std::vector<BYTE> dm = Build();
    // The smallest block is 28 bytes: 20 for the header, 4 for the terminator entry, 2 for the end
    // mark and 2 of padding to reach a multiple of 4. With the 220 public bytes that makes 248.
    ASSERT_EQ(248u, dm.size());
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(dm.data());
    EXPECT_EQ(0x0401, devmode->dmSpecVersion);
    EXPECT_EQ(0x0101, devmode->dmDriverVersion);
    EXPECT_EQ(220, devmode->dmSize);
    EXPECT_EQ(28, devmode->dmDriverExtra);
    EXPECT_EQ(2, devmode->dmOrientation);
    EXPECT_EQ(9, devmode->dmPaperSize);
    EXPECT_EQ(31, lstrlenW(devmode->dmDeviceName));
    EXPECT_EQ(0, std::memcmp(devmode->dmDeviceName, info_.pPrinterName, 31 * 2));
    EXPECT_EQ(28u, DwordAt(dm, kBlock));
    EXPECT_EQ(0, std::memcmp(dm.data() + kBlock + 4, "XDMV", 4));
    EXPECT_EQ(0x101u, DwordAt(dm, kBlock + 8));
    EXPECT_EQ(ExpectedHash(), DwordAt(dm, kBlock + 12));
    EXPECT_EQ(1, WordAt(dm, kBlock + 16));
    // The entry count includes the terminator, so an empty block says 1 and a block with one
    // setting says 2.
    EXPECT_EQ(1, WordAt(dm, kBlock + 18));
    EXPECT_EQ(0xFFFF, WordAt(dm, kBlock + 20));   // terminator {0xFFFF, pad 2}
    EXPECT_EQ(2, WordAt(dm, kBlock + 22));
    EXPECT_EQ(0xFFFF, WordAt(dm, kBlock + 24));   // end mark
    EXPECT_TRUE(IsValidPrivateDevmode(dm.data() + kBlock, 28));
}

TEST_F(DevmodeLayout, OneIntSetting)
{
    PlantDefinitions(kPlantedDriver, {{200, u"int", u"-123456"}});
    std::vector<BYTE> dm = Build();
    // The block takes 20 header bytes, two entries of 4, an item of 6 (length word plus value) and
    // the 2-byte end mark. That is 36, already a multiple of 4, so the terminator records a pad of
    // 0.
    ASSERT_EQ(256u, dm.size());
    EXPECT_EQ(36u, DwordAt(dm, kBlock));
    EXPECT_EQ(2, WordAt(dm, kBlock + 18));
    EXPECT_EQ(200, WordAt(dm, kBlock + 20));
    // Item offsets are counted in 2-byte words from the start of the block: 14 * 2 = 28, the first
    // byte behind the two entries.
    EXPECT_EQ(14, WordAt(dm, kBlock + 22));   // the item at block byte 28
    EXPECT_EQ(0xFFFF, WordAt(dm, kBlock + 24));
    EXPECT_EQ(0, WordAt(dm, kBlock + 26));
    EXPECT_EQ(4, WordAt(dm, kBlock + 28));
    EXPECT_EQ(static_cast<DWORD>(-123456), DwordAt(dm, kBlock + 30));
    EXPECT_EQ(0xFFFF, WordAt(dm, kBlock + 34));
    EXPECT_TRUE(IsValidPrivateDevmode(dm.data() + kBlock, 36));
}

TEST_F(DevmodeLayout, MixedItemsAndBufferSizes)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    std::vector<BYTE> dm = Build();
    // Entries 65 70 71 80 90 91 96 97 98 + terminator; items Int x2 (12), String 5 (12), Binary 3 (6), String 0 (2).
    const DWORD unpadded = 26 + 4 * 9 + 12 + 12 + 6 + 2;
    ASSERT_EQ(94u, unpadded);
    const DWORD padded = (unpadded + 3) & ~3u;
    ASSERT_EQ(220 + padded, dm.size());
    EXPECT_TRUE(IsValidPrivateDevmode(dm.data() + kBlock, padded));
    // Items start behind ten entries, at block byte 60. From there the Int of 80 is at +0, the
    // string of 90 at +6, the binary of 91 at +18, the Int of 97 at +24, the empty string of 98 at
    // +30 and the end mark at +32.
    const DWORD items = 20 + 4 * 10;
    EXPECT_EQ(90, WordAt(dm, kBlock + 20 + 4 * 4));
    // Entry 4 belongs to setting 90. Its item lies 6 bytes behind the item start, so the stored
    // offset is (60 + 6) / 2 = 33 words.
    EXPECT_EQ((items + 6) / 2, WordAt(dm, kBlock + 20 + 4 * 4 + 2));   // after the Int of 80
    EXPECT_EQ(10, WordAt(dm, kBlock + items + 6));
    EXPECT_EQ(0, std::memcmp(dm.data() + kBlock + items + 8, u"abcd", 10));   // cut to DataSize - 1 and NUL
    EXPECT_EQ(3, WordAt(dm, kBlock + items + 18));
    EXPECT_EQ(0, std::memcmp(dm.data() + kBlock + items + 20, "\x01\x02\x03", 3));
    EXPECT_EQ(0, WordAt(dm, kBlock + items + 30));        // the 0-character string: a length word only
    EXPECT_EQ(0xFFFF, WordAt(dm, kBlock + items + 32));   // and the end mark right after it

    struct SizeCase {
        DWORD bufferSize;
        BOOL built;
        DWORD needed;
        WORD driverExtra;
    };
    // With 94 unpadded and 96 padded bytes the buffers are 313, 314, 315, 316 and 323 bytes long.
    // Only the first is refused, and it reports the padded size of 316. Sizes in between are built
    // with less padding, so dmDriverExtra can be odd, as with 95. Spare room at the end isn't
    // counted.
    const SizeCase cases[] = {
        {220 + unpadded - 1, FALSE, 220 + padded, 0},           // below the unpadded block
        {220 + unpadded, TRUE, 220 + unpadded, WORD(unpadded)},   // the pad shrinks to nothing
        {220 + padded - 1, TRUE, 220 + padded - 1, WORD(padded - 1)},
        {220 + padded, TRUE, 220 + padded, WORD(padded)},
        {220 + padded + 7, TRUE, 220 + padded, WORD(padded)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::vector<BYTE> buffer(cases[i].bufferSize, 0);
        DWORD needed = 0xDEADBEEF;
        auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
        EXPECT_EQ(cases[i].built, BuildDefaultDevmode(nullptr, &info_, devmode, cases[i].bufferSize, &needed));
        EXPECT_EQ(cases[i].needed, needed);
        if (!cases[i].built) {
            // A refused build must not leave a partial DEVMODE behind: the caller's buffer stays
            // all zero.
            EXPECT_EQ(std::vector<BYTE>(buffer.size(), 0), buffer);
            continue;
        }
        EXPECT_EQ(cases[i].driverExtra, devmode->dmDriverExtra);
        EXPECT_TRUE(IsValidPrivateDevmode(buffer.data() + kBlock, devmode->dmDriverExtra));
        // dmDriverExtra is at byte 70 and is the first field that may differ between the buffer
        // sizes.
        EXPECT_EQ(0, std::memcmp(buffer.data(), dm.data(), 70));   // up to dmDriverExtra, the same DEVMODE
    }
}

TEST_F(DevmodeLayout, PaperLengthAndWidthBitsFollowTheUserSize)
{
    struct Case {
        const char16_t* paper;
        const char16_t* ownDefault;
        DWORD expected;
    };
    // The bits' own defaults are set to the opposite of the expected result, so a builder that
    // used them would fail both cases. Paper 256 is DMPAPER_USER, the only size here for which
    // dmPaperLength and dmPaperWidth carry meaning; 9 is A4.
    const Case cases[] = {
        {u"256", u"false", DM_PAPERLENGTH | DM_PAPERWIDTH},
        {u"9", u"true", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Drops the definitions of the previous case, so that the next Build works from the ones
        // planted here.
        FreeAllDriverData();
        PlantDefinitions(kPlantedDriver, {{Id(SettingId::PaperSize), u"short", c.paper},
                                          {Id(SettingId::FieldPaperLength), u"bool", c.ownDefault},
                                          {Id(SettingId::FieldPaperWidth), u"bool", c.ownDefault},
                                          {Id(SettingId::FieldPaperSize), u"bool", u"true"}});
        std::vector<BYTE> dm = Build();
        DWORD fields = reinterpret_cast<const DEVMODEW*>(dm.data())->dmFields;
        EXPECT_EQ(c.expected | DM_PAPERSIZE, fields);
    }
}

TEST_F(DevmodeLayout, FullCheckRefusesDamagedBlocks)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    const std::vector<BYTE> valid = Build();
    const DWORD extra = static_cast<DWORD>(valid.size() - kBlock);
    struct Mutation {
        const char* name;
        void (*apply)(std::vector<BYTE>& block, DWORD& driverExtra);
    };
    // Offsets here count from the start of the block, not of the DEVMODE. Entry 9, at 20 + 4 * 9,
    // is the terminator, and its second word is the pad count, 2 in this block. Byte 20 + 4 * 10
    // is the length word of the first item, and 30 bytes further is the length word of setting 98,
    // whose 0 becomes 0xFFFF. Each case breaks one rule and leaves the others intact.
    const Mutation mutations[] = {
        {"signature", [](std::vector<BYTE>& b, DWORD&) { b[4] = 'x'; }},
        {"size above dmDriverExtra", [](std::vector<BYTE>&, DWORD& e) { e -= 4; }},
        {"dmDriverExtra below 20", [](std::vector<BYTE>&, DWORD& e) { e = 19; }},
        {"no entries", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 18, 0); }},
        {"terminator before the last entry", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 20 + 4 * 8, 0xFFFF); }},
        {"no terminator", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 20 + 4 * 9, 400); }},
        {"entries past the size", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 18, 0x4000); }},
        {"item past the block", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 20 + 4 * 10, 0x7000); }},
        {"end mark misplaced", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 20 + 4 * 10 + 30, 0xFFFF); }},
        {"pad count wrong", [](std::vector<BYTE>& b, DWORD&) { PutWord(b, 20 + 4 * 9 + 2, 3); }},
    };
    std::vector<BYTE> block(valid.begin() + kBlock, valid.end());
    EXPECT_TRUE(IsValidPrivateDevmode(block.data(), extra));
    EXPECT_FALSE(IsValidPrivateDevmode(nullptr, extra));
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.name);
        std::vector<BYTE> damaged = block;
        DWORD driverExtra = extra;
        m.apply(damaged, driverExtra);
        // An exact-size heap copy, so ASan sees any read past dmDriverExtra.
        std::vector<BYTE> exact(damaged.begin(), damaged.begin() + std::min<size_t>(driverExtra, damaged.size()));
        EXPECT_FALSE(IsValidPrivateDevmode(exact.data(), driverExtra));
    }
}

// Every truncation and every single-byte flip of a valid DEVMODE, read through the
// accessor from an exact-size heap copy: no read past the bytes, private reads
// give a value the DEVMODE holds or the definition's default, never garbage.
TEST_F(DevmodeLayout, DamagedDevmodesReadSafely)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    const std::vector<BYTE> valid = Build();
    DefinitionView view(nullptr, &info_);
    // Reads every listed id as an integer, a string and a binary, whatever its real type, so
    // mismatched reads run over the damaged bytes too. The string pointer must never be null, even
    // for an id without text.
    auto readAll = [&](std::vector<BYTE>& bytes) {
        auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
        DevmodeAccessor accessor(&view, devmode);
        accessor.IsValid();
        for (INT id : {7, 12, 20, 21, 35, 37, 65, 70, 71, 80, 90, 91, 95, 96, 98}) {
            accessor.GetInt(id);
            UINT length = 0;
            const WCHAR* text = accessor.GetString(id, &length);
            EXPECT_NE(nullptr, text);
            // A loose bound that catches a run past a missing NUL: dmFormName has room for 32
            // characters and the longest planted default has 7.
            EXPECT_LT(static_cast<size_t>(lstrlenW(text)), 64u) << id;
            UINT size = 0;
            accessor.GetBinary(id, &size);
        }
        return accessor.IsValid();
    };
    for (size_t cut = kBlock; cut < valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<BYTE> bytes(valid.begin(), valid.begin() + cut);   // an exact allocation
        // dmDriverExtra is set to the bytes really present, so the claimed and the allocated size
        // agree. The block must still be refused, because its own size field says 96 or is itself
        // cut off.
        reinterpret_cast<DEVMODEW*>(bytes.data())->dmDriverExtra = static_cast<WORD>(cut - kBlock);
        EXPECT_FALSE(readAll(bytes));
        EXPECT_FALSE(IsValidPrivateDevmode(bytes.data() + kBlock, static_cast<DWORD>(cut - kBlock)));
    }
    for (size_t at = kBlock; at < valid.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<BYTE> bytes(valid);
        bytes[at] ^= 0xFF;
        // The result isn't asserted, since a flipped byte inside a stored value damages no
        // structure and can leave the block valid.
        readAll(bytes);
        INT fromDevmode = 0;
        DevmodeAccessor accessor(&view, reinterpret_cast<DEVMODEW*>(bytes.data()));
        UINT length = 0;
        const WCHAR* text = accessor.GetString(90, &length, &fromDevmode);
        if (fromDevmode == 1) {
            EXPECT_LT(static_cast<UINT>(lstrlenW(text)), length);   // terminated within its field
        }
    }
}

TEST_F(DevmodeLayout, ReadsByKind)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    std::vector<BYTE> dm = Build();
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    // Sets the top bit to show how a WORD field is widened: 0x8000 comes back as -32768, not
    // 32768.
    devmode->dmLogPixels = 0x8000;
    DefinitionView view(nullptr, &info_);
    DevmodeAccessor accessor(&view, devmode);
    ASSERT_TRUE(accessor.IsValid());

    struct ReadCase {
        INT id;
        INT value;
        INT fromDevmode;
    };
    // Settings 70 and 71 hold the same bits, 0xFFFE, and differ only in type: ushort reads 65534,
    // short reads -2. FieldPaperLength reads 0 despite its default "true", because paper size 9 is
    // not the user size. A fromDevmode of 0 covers both a fallback to the default, as for 95, and
    // no value at all, as for 12345.
    const ReadCase cases[] = {
        {Id(SettingId::Orientation), 1, 1},
        {Id(SettingId::LogPixels), -32768, 1},   // a WORD field, sign-extended
        {Id(SettingId::Copies), 1, 1},
        {Id(SettingId::FieldOrientation), 1, 1},
        {Id(SettingId::FieldPaperLength), 0, 1},
        {Id(SettingId::FieldCopies), 0, 1},
        {43, 0, 0},         {56, 0, 0},        // no dmFields bit
        {65, 1, 1},         {70, 65534, 1},    {71, -2, 1},   {80, -7, 1},
        {95, 42, 0},        // no entry: the default
        {0x10001, 5, 0},    // a device option is never in the block
        {90, 0, 0},         // a string has no integer value
        {12345, 0, 0},      // no definition
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.id);
        INT fromDevmode = -1;
        EXPECT_EQ(c.value, accessor.GetInt(c.id, &fromDevmode));
        EXPECT_EQ(c.fromDevmode, fromDevmode);
    }
    EXPECT_TRUE(accessor.HasKey(80));
    EXPECT_FALSE(accessor.HasKey(95));
    EXPECT_FALSE(accessor.HasKey(0xFFFF));

    UINT length = 0;
    INT fromDevmode = 0;
    // Pointer equality shows that the text is returned in place and not copied, so it lives only
    // as long as the DEVMODE buffer.
    EXPECT_EQ(devmode->dmFormName, accessor.GetString(SettingId::FormName, &length, &fromDevmode));
    EXPECT_EQ(32u, length);
    EXPECT_EQ(1, fromDevmode);
    EXPECT_EQ(std::u16string(u"abcd"), accessor.GetString(90, &length));
    EXPECT_EQ(5u, length);
    UINT size = 0;
    const BYTE* bytes = accessor.GetBinary(91, &size, &fromDevmode);
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(bytes, "\x01\x02\x03", 3));
    // A 0-character slot holds nothing: the default comes back.
    EXPECT_EQ(std::u16string(u"xyz"), accessor.GetString(98, &length, &fromDevmode));
    EXPECT_EQ(0, fromDevmode);
    // The length describes the slot in the DEVMODE, not the returned text, so it is 0 here
    // although "xyz" has three characters.
    EXPECT_EQ(0u, length);

    SettingType type = SettingType::Bool;
    INT value = 0;
    EXPECT_EQ(1, accessor.Get(80, &value, 4, &type, &size));
    EXPECT_EQ(SettingType::Int, type);
    EXPECT_EQ(4u, size);
    const void* pointer = nullptr;
    EXPECT_EQ(0, accessor.Get(80, &pointer, 3));   // a 3-byte out holds nothing
}

TEST_F(DevmodeLayout, DamagedItemsAndFieldsReadAsAbsent)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    const std::vector<BYTE> valid = Build();
    DefinitionView view(nullptr, &info_);
    const size_t items = kBlock + 20 + 4 * 10;
    struct Case {
        const char* name;
        void (*damage)(std::vector<BYTE>&, size_t items);
        INT id;
        INT expectedFrom;
        bool blockRefused;   // the quick check fails: every private write is refused
    };
    // Item positions are relative to the first item: the string of 90 starts at +6 and its text at
    // +8, so +16 is the fifth character, the NUL. A length of 4 bytes leaves only "ab". Flipping
    // bit 2 turns the block size 96 into 100. An entry count of 96 / 4 = 24 would need 20 + 96 =
    // 116 bytes in a block of 96.
    const Case cases[] = {
        {"Int item of length 2", [](std::vector<BYTE>& b, size_t i) { PutWord(b, i, 2); }, 80, 0, false},
        {"string without its NUL",
         [](std::vector<BYTE>& b, size_t i) { PutWord(b, i + 6 + 2 + 8, u'e'); }, 90, 0, false},
        {"string item shorter than its NUL",
         [](std::vector<BYTE>& b, size_t i) { PutWord(b, i + 6, 4); }, 90, 0, false},
        {"form name without its NUL",
         [](std::vector<BYTE>& b, size_t) {
             for (size_t c = 0; c < 32; ++c)
                 PutWord(b, offsetof(DEVMODEW, dmFormName) + 2 * c, u'F');
         },
         Id(SettingId::FormName), 0, false},
        {"block size differs from dmDriverExtra",
         [](std::vector<BYTE>& b, size_t) { b[kBlock] ^= 4; }, 80, 0, true},
        {"entry count reaching past the block",
         [](std::vector<BYTE>& b, size_t) { PutWord(b, kBlock + 18, WordAt(b, kBlock) / 4); }, 80, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes(valid);
        c.damage(bytes, items);
        DevmodeAccessor accessor(&view, reinterpret_cast<DEVMODEW*>(bytes.data()));
        INT fromDevmode = -1;
        UINT length = 0;
        if (c.id == 80) {
            INT value = accessor.GetInt(80, &fromDevmode);
            // Absent from a valid block gives the default; a block failing the quick check gives 0.
            EXPECT_EQ(accessor.IsValid() ? -7 : 0, value);
        } else {
            // A damaged private string falls back to its definition's default, uncut at seven
            // characters. A damaged form name gives an empty string and not its default "A4".
            EXPECT_EQ(std::u16string(c.id == 90 ? u"abcdefg" : u""), accessor.GetString(c.id, &length, &fromDevmode));
            EXPECT_EQ(0u, length);
        }
        EXPECT_EQ(c.expectedFrom, fromDevmode);
        const std::vector<BYTE> before = bytes;
        if (c.blockRefused) {
            EXPECT_EQ(0, accessor.SetInt(65, 0));
            EXPECT_EQ(0, accessor.Set(90, u"z", 4, SettingType::String));
            EXPECT_EQ(before, bytes);
        } else if (c.id == 80) {
            EXPECT_EQ(0, accessor.SetInt(80, 1));   // an Int item shorter than 4 bytes is never written
            EXPECT_EQ(before, bytes);
        }
    }
}

TEST_F(DevmodeLayout, WritesByKind)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    const std::vector<BYTE> built = Build();
    DefinitionView view(nullptr, &info_);
    const size_t items = kBlock + 20 + 4 * 10;
    struct WriteCase {
        const char* name;
        INT id;
        std::vector<BYTE> data;
        SettingType type;
        INT result;
        size_t at;                   // where the change shows (result 1)
        std::vector<BYTE> expected;  // bytes there
    };
    auto le = [](INT v) { std::vector<BYTE> b(4); std::memcpy(b.data(), &v, 4); return b; };
    auto text = [](const std::u16string& s, bool nul) {
        std::vector<BYTE> b((s.size() + (nul ? 1 : 0)) * 2, 0);
        std::memcpy(b.data(), s.data(), s.size() * 2);
        return b;
    };
    // Capacity is measured in bytes, and only a string that fits is cut. "abcde" with its NUL is
    // 12 bytes and refused by the 10-byte slot; "vwxyz" without one is exactly 10, so it is
    // accepted and its last character gives way to the NUL. Integer types mix, as Copies is a
    // short written as Int, and any nonzero value sets a bit: 7 turns on DM_COPIES, 0x100, seen as
    // 0x01 in the second byte.
    const WriteCase cases[] = {
        {"copies", Id(SettingId::Copies), le(5), SettingType::Int, 1, offsetof(DEVMODEW, dmCopies), {5, 0}},
        {"bit", Id(SettingId::FieldCopies), le(7), SettingType::Bool, 1, offsetof(DEVMODEW, dmFields) + 1, {0x01}},
        {"form name above capacity", Id(SettingId::FormName), text(std::u16string(40, u'L'), true), SettingType::String,
         0, 0, {}},
        {"form name", Id(SettingId::FormName), text(u"Letter", true), SettingType::String, 1,
         offsetof(DEVMODEW, dmFormName),
         text(u"Letter", true)},
        {"device name", Id(SettingId::DeviceName), text(u"x", false), SettingType::String, 0, 0, {}},   // undefined
        {"private Int", 80, le(99), SettingType::Int, 1, items + 2, le(99)},
        {"private Short", 71, le(-5), SettingType::Short, 1, kBlock + 20 + 4 * 2 + 2, {0xFB, 0xFF}},
        {"DataMode 1 refused", 96, le(3), SettingType::Int, 0, 0, {}},
        {"DataMode 3 accepted", 97, le(3), SettingType::Int, 1, items + 24 + 2, le(3)},
        {"type class mismatch", 80, text(u"a", true), SettingType::String, 0, 0, {}},
        {"type class none", 80, le(1), SettingType::None, 0, 0, {}},
        {"above capacity", 90, text(u"abcde", true), SettingType::String, 0, 0, {}},
        {"no entry", 95, le(1), SettingType::Int, 0, 0, {}},
        {"device option", 0x10001, le(1), SettingType::Int, 0, 0, {}},
        {"string cut to capacity", 90, text(u"vwxyz", false), SettingType::String, 1, items + 6 + 2,
         text(u"vwxy", true)},
        {"binary keeps its tail", 91, {9}, SettingType::Binary, 1, items + 6 + 12 + 2, {9, 2, 3}},
        {"empty data", 91, {}, SettingType::Binary, 0, 0, {}},
        {"0-character string", 98, text(u"", true), SettingType::String, 0, 0, {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes(built);
        DevmodeAccessor accessor(&view, reinterpret_cast<DEVMODEW*>(bytes.data()));
        // data() of an empty vector may be null. A real pointer makes sure that the case tests the
        // zero size and not a null argument.
        const void* data = c.data.empty() ? static_cast<const void*>(u"") : c.data.data();
        EXPECT_EQ(c.result, accessor.Set(c.id, data, static_cast<UINT>(c.data.size()), c.type));
        if (c.result == 0) {
            EXPECT_EQ(built, bytes);
            continue;
        }
        ASSERT_LE(c.at + c.expected.size(), bytes.size());
        EXPECT_EQ(c.expected, std::vector<BYTE>(bytes.begin() + c.at, bytes.begin() + c.at + c.expected.size()));
        // Writes change values in place and never move items, so the full check has to pass
        // afterwards as well.
        EXPECT_TRUE(IsValidPrivateDevmode(bytes.data() + kBlock, static_cast<DWORD>(bytes.size() - kBlock)));
    }
}

TEST_F(DevmodeLayout, EmptyAccessorsFindNothing)
{
    PlantDefinitions(kPlantedDriver, MixedDefinitions());
    std::vector<BYTE> dm = Build();
    DefinitionView view(nullptr, &info_);
    DevmodeAccessor noDevmode(&view, nullptr);
    DevmodeAccessor noView(nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
    const std::vector<BYTE> before = dm;
    // An accessor without a DEVMODE and one without definitions must behave alike. Even public
    // fields such as Orientation, which are present in dm, can't be reached without a view.
    for (DevmodeAccessor* accessor : {&noDevmode, &noView}) {
        INT fromDevmode = -1;
        EXPECT_FALSE(accessor->IsValid());
        EXPECT_EQ(0, accessor->GetInt(SettingId::Orientation, &fromDevmode));
        EXPECT_EQ(0, fromDevmode);
        EXPECT_EQ(0, accessor->GetInt(80));
        EXPECT_EQ(std::u16string(u""), accessor->GetString(SettingId::FormName));
        EXPECT_EQ(nullptr, accessor->GetBinary(91));
        EXPECT_EQ(0, accessor->SetInt(SettingId::Copies, 3));
        EXPECT_FALSE(accessor->HasKey(80));
        EXPECT_EQ(nullptr, accessor->Header());
    }
    EXPECT_EQ(before, dm);
}

TEST(DevmodeCopy, SizesOfTheWholeDevmode)
{
    std::vector<BYTE> source(220 + 28, 0x11);
    auto* devmode = reinterpret_cast<DEVMODEW*>(source.data());
    // The size to copy is dmSize + dmDriverExtra, 220 + 28 = 248. Both have to be set after the
    // 0x11 fill, which would otherwise give 0x1111 for each.
    devmode->dmSize = 220;
    devmode->dmDriverExtra = 28;
    std::vector<BYTE> target(248, 0xCC);
    EXPECT_EQ(0u, CopyDevmode(reinterpret_cast<DEVMODEW*>(target.data()), 248, nullptr));
    EXPECT_EQ(248u, CopyDevmode(nullptr, 0, devmode));
    // A target one byte too small gets nothing, yet the return value is the same 248 as for a full
    // copy. A caller has to compare the result with its buffer size to know whether anything was
    // written; 0 stands only for the null source.
    EXPECT_EQ(248u, CopyDevmode(reinterpret_cast<DEVMODEW*>(target.data()), 247, devmode));
    EXPECT_EQ(std::vector<BYTE>(248, 0xCC), target);
    EXPECT_EQ(248u, CopyDevmode(reinterpret_cast<DEVMODEW*>(target.data()), 248, devmode));
    EXPECT_EQ(source, target);
}
