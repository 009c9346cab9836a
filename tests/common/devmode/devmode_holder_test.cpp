// The working DEVMODE: built from the installed package's defaults, merged with
// the spooler's DEVMODEs and a caller's, checked value by value; damaged or
// foreign input leaves only valid values; the fit back into a caller's layout.
#include <gtest/gtest.h>

#include <winreg.h>

#include <cstring>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/planted_definitions.h"

namespace {

// Drives DevmodeHolder from Init to its final bytes: a working DEVMODE starts from the driver's
// defaults, takes in a spooler DEVMODE if the source asks for one, then the caller's, and is read
// back through the holder's accessor. Most tests run on the installed package; MergeRules plants a
// small set of definitions so that each merge rule can be stated by value. Offsets written as 220
// + n point into the private block, which follows the 220 public bytes. Callers are byte vectors
// viewed as DEVMODEW, so such a pointer is good only until its vector is resized.
DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

// Every value of the working copy that has a definition obeys it: range (either
// bound non-zero), option list (unless DataOption 0x20), strings terminated.
void ExpectOnlyValidValues(DevmodeHolder& holder)
{
    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    ASSERT_NE(nullptr, holder.accessor);
    DEVMODEW* devmode = holder.devmode;
    EXPECT_EQ(220, devmode->dmSize);
    EXPECT_TRUE(IsValidPrivateDevmode(reinterpret_cast<BYTE*>(devmode) + 220, devmode->dmDriverExtra));
    // Next continues from the cursor held in the view, so without the reset a walk could begin
    // where an earlier one stopped.
    holder.view->iteration = 0;
    while (FunctionData* definition = holder.view->Next(0)) {
        SCOPED_TRACE(definition->id);
        if (TypeClassOf(definition->type) == SettingTypeClass::Scalar) {
            INT value = holder.accessor->GetInt(definition->id);
            // Both bounds zero means that there is no range. A range of 0 to 1200 still counts,
            // because its upper bound is not zero.
            if (definition->lower != 0 || definition->upper != 0) {
                EXPECT_GE(value, definition->lower);
                EXPECT_LE(value, definition->upper);
            }
            if (definition->listCount > 0 && (definition->dataOption & 0x20) == 0) {
                bool listed = false;
                for (UINT i = 0; i < definition->listCount; ++i)
                    listed = listed || definition->list[i] == value;
                EXPECT_TRUE(listed) << value;
            }
        } else if (definition->type == static_cast<UINT>(SettingType::String)) {
            UINT length = 0;
            INT fromDevmode = 0;
            const WCHAR* text = holder.accessor->GetString(definition->id, &length, &fromDevmode);
            // The text may also come from the definition's default; only one that lies in the
            // working copy is held to the item's length. The strict comparison leaves room for the
            // terminator.
            if (fromDevmode == 1) {
                EXPECT_LT(static_cast<UINT>(lstrlenW(text)), length);
            }
        }
    }
}

class DevmodeHolderTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        ClearRegistries();
    }
    void TearDown() override
    {
        // Cleared after the test as well as before it, so that a hook registered by one test
        // cannot run in the next.
        ClearRegistries();
        if (admin_ != nullptr)
            ClosePrinter(admin_);
        DriverTest::TearDown();
    }

    // The printer's default DEVMODE: size query, then the build.
    std::vector<BYTE> DefaultDevmode()
    {
        // The builder is called twice: without a buffer it must fail but still report the size,
        // and with exactly that size it must succeed.
        DWORD needed = 0;
        EXPECT_FALSE(BuildDefaultDevmode(printer_, info_, nullptr, 0, &needed));
        std::vector<BYTE> bytes(needed, 0);
        EXPECT_TRUE(BuildDefaultDevmode(printer_, info_, AsDevmode(bytes), needed, &needed));
        return bytes;
    }

    // Opens a second handle on first use and keeps it for TearDown to close. Changing the global
    // DEVMODE or the printer data takes administrator access, which the tests do not assume of
    // printer_.
    HANDLE Admin()
    {
        if (admin_ == nullptr) {
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
            EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &admin_, &defaults));
        }
        return admin_;
    }

    // Refreshes info_ after the spooler's DEVMODEs changed.
    void RereadPrinterInfo()
    {
        // info_ is a snapshot that this fixture owns. Pointers taken from the old one are dead
        // after this call.
        MemFree(info_);
        info_ = QueryPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }

    HANDLE admin_ = nullptr;
};


}  // namespace

TEST_F(DevmodeHolderTest, DefaultsOfTheInstalledPrinter)
{
    InstallPackage();
    std::vector<BYTE> defaults = DefaultDevmode();
    ASSERT_GE(defaults.size(), 248u);
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    ASSERT_NE(nullptr, holder.devmode);
    // Compares every byte with the builder's output, so a stray difference in padding or in an
    // unused field also fails.
    EXPECT_EQ(defaults, std::vector<BYTE>(reinterpret_cast<BYTE*>(holder.devmode),
                                          reinterpret_cast<BYTE*>(holder.devmode) + defaults.size()));
    EXPECT_EQ(std::u16string(kPrinterName), holder.accessor->GetString(SettingId::DeviceName));
    EXPECT_EQ(DriverNameHash(kDriverName), holder.accessor->Header()->driverHash);
    EXPECT_EQ(1, holder.accessor->GetInt(SettingId::Copies));
    ExpectOnlyValidValues(holder);

    // Init without a printer handle must fail and leave both pointers null, which is how a holder
    // without content can be told from a filled one.
    DevmodeHolder none;
    EXPECT_FALSE(none.Init(nullptr, info_, nullptr, DevmodeSource::Defaults));
    EXPECT_EQ(nullptr, none.devmode);
    EXPECT_EQ(nullptr, none.accessor);
}

TEST_F(DevmodeHolderTest, EverySettingTypeRoundTripsThroughACallerDevmode)
{
    InstallPackage();
    std::vector<BYTE> caller = DefaultDevmode();
    DefinitionView view(printer_, info_);
    // The accessor writes straight into the caller's bytes; there is no separate step that stores
    // the changes.
    DevmodeAccessor writer(&view, AsDevmode(caller));
    // One setting of each type, by id, with a value other than its default.
    struct Row {
        INT id;
        SettingType type;
    };
    std::vector<Row> rows;
    std::vector<INT> values;
    // Indexed by the numeric setting type, so that only the first suitable definition of each type
    // is taken.
    bool seen[7] = {};
    view.iteration = 0;
    while (FunctionData* d = view.Next(0)) {
        // The order matters: IsKnownSettingType must come before seen[d->type], or an unknown type
        // could index past the array. Definitions with bit 1 or 4 in dataMode are passed over too;
        // mode 3, for instance, gives 3 & 5 = 1.
        if (d->id < kFirstPrivateSettingId || !IsKnownSettingType(d->type) || (d->dataMode & 5) != 0 || seen[d->type])
            continue;
        const auto type = static_cast<SettingType>(d->type);
        // The string written below is "XY", so definitions that restrict the kind of character or
        // prohibit some are left out, as are items too short to hold it with its terminator.
        if (type == SettingType::String && (d->dataSize < 4 || d->charType != 0 || d->prohibitionChar != nullptr))
            continue;
        // A scalar value that passes the definition and differs from its default.
        INT value = view.GetDefault(d->id) + 1;
        // A list takes precedence over a range. With default 0 and the list 0, 4, 8, the first
        // entry equals the default, so 4 is chosen; with a range, the upper bound is tried before
        // the lower.
        if (d->listCount > 0)
            value = d->list[0] != view.GetDefault(d->id) ? d->list[0] : (d->listCount > 1 ? d->list[1] : d->list[0]);
        else if (d->lower != 0 || d->upper != 0)
            value = d->upper != view.GetDefault(d->id) ? d->upper : d->lower;
        // Comes last because it overrides the choices above: a Bool has just one value other than
        // its default.
        if (type == SettingType::Bool)
            value = view.GetDefault(d->id) == 0 ? 1 : 0;
        seen[d->type] = true;
        rows.push_back({d->id, type});
        values.push_back(value);
    }
    // Without this check a type that has no suitable definition would go untested and unnoticed.
    ASSERT_EQ(6u, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.type == SettingType::String)
            ASSERT_EQ(1, writer.Set(row.id, u"XY", 6, SettingType::String));
        else if (row.type == SettingType::Binary)
            ASSERT_EQ(1, writer.Set(row.id, "\x5A", 1, SettingType::Binary));
        else
            ASSERT_EQ(1, writer.SetInt(row.id, values[i]));
    }
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(caller), DevmodeSource::Defaults));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        INT fromDevmode = 0;
        if (row.type == SettingType::String) {
            EXPECT_EQ(std::u16string(u"XY"), holder.accessor->GetString(row.id, nullptr, &fromDevmode));
        } else if (row.type == SettingType::Binary) {
            UINT size = 0;
            EXPECT_EQ(0x5A, holder.accessor->GetBinary(row.id, &size, &fromDevmode)[0]);
        } else {
            // Both comparisons are needed. Equality with the writer shows that the caller's value
            // arrived, and the difference from the default shows that it could not have come from
            // there.
            EXPECT_EQ(writer.GetInt(row.id), holder.accessor->GetInt(row.id, &fromDevmode));
            EXPECT_NE(view.GetDefault(row.id), holder.accessor->GetInt(row.id));
        }
        // Reports that the value was found in the working copy and not supplied from the
        // definition.
        EXPECT_EQ(1, fromDevmode);
    }
}

TEST_F(DevmodeHolderTest, SpoolerDevmodesUnderTheCallers)
{
    InstallPackage();
    std::vector<BYTE> global = DefaultDevmode();
    DefinitionView view(printer_, info_);
    DevmodeAccessor(&view, AsDevmode(global)).SetInt(SettingId::Copies, 7);
    DevmodeAccessor(&view, AsDevmode(global)).SetInt(SettingId::ColorMode, 0);
    PRINTER_INFO_8W level8{AsDevmode(global)};
    // Level 8 sets the DEVMODE shared by all users and so goes through the administrator handle;
    // level 9, below, sets the current user's and needs only the ordinary one.
    ASSERT_TRUE(SetPrinterW(Admin(), 8, reinterpret_cast<LPBYTE>(&level8), 0));
    std::vector<BYTE> perUser = DefaultDevmode();
    DevmodeAccessor(&view, AsDevmode(perUser)).SetInt(SettingId::Copies, 9);
    PRINTER_INFO_9W level9{AsDevmode(perUser)};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&level9), 0));
    RereadPrinterInfo();
    std::vector<BYTE> caller = DefaultDevmode();
    DevmodeAccessor(&view, AsDevmode(caller)).SetInt(SettingId::Copies, 3);
    AsDevmode(caller)->dmFields &= ~DM_COPIES;   // the caller says nothing of copies

    struct Case {
        DevmodeSource source;
        bool withCaller;
        INT copies;
        INT colorMode;
    };
    // The global DEVMODE carries colour mode 0 and the package's default is 1, so the two sources
    // can be told apart in the table.
    const INT defaultColor = view.GetDefault(SettingId::ColorMode);
    // The per-user DEVMODE was built from the defaults, not from the global one, so it gives 9
    // copies with the default colour. In the last row the caller holds 3 copies but has DM_COPIES
    // cleared, so the global 7 remains, while its colour mode still replaces the global 0.
    const Case cases[] = {
        {DevmodeSource::Defaults, false, 1, defaultColor},
        {DevmodeSource::GlobalDevmode, false, 7, 0},
        {DevmodeSource::PrinterDevmode, false, 9, defaultColor},
        {DevmodeSource::GlobalDevmode, true, 7, defaultColor},   // the caller's private values win
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, cases[i].withCaller ? AsDevmode(caller) : nullptr, cases[i].source));
        EXPECT_EQ(cases[i].copies, holder.accessor->GetInt(SettingId::Copies));
        EXPECT_EQ(cases[i].colorMode, holder.accessor->GetInt(SettingId::ColorMode));
    }

    // A damaged global DEVMODE falls back to the defaults.
    global[220 + 4] = 'Q';
    // level8 still points into global, so this call hands over the byte changed just above.
    ASSERT_TRUE(SetPrinterW(Admin(), 8, reinterpret_cast<LPBYTE>(&level8), 0));
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::GlobalDevmode));
    EXPECT_EQ(1, holder.accessor->GetInt(SettingId::Copies));
}

// Damaged and foreign caller DEVMODEs: each is ignored or contributes only values
// that pass their definitions, and the working copy stays valid.
TEST_F(DevmodeHolderTest, DamagedCallerDevmodesLeaveOnlyValidValues)
{
    InstallPackage();
    const std::vector<BYTE> defaults = DefaultDevmode();
    std::vector<BYTE> good = defaults;
    DefinitionView view(printer_, info_);
    DevmodeAccessor(&view, AsDevmode(good)).SetInt(SettingId::Copies, 5);
    DevmodeAccessor(&view, AsDevmode(good)).SetInt(SettingId::ColorMode, 0);
    ASSERT_EQ(1, DevmodeAccessor(&view, AsDevmode(good)).Set(SettingId::JobName, u"Report", 14, SettingType::String));
    // dmCopies counts only if its bit is set; without it the 5 copies expected below would not be
    // taken from the caller.
    AsDevmode(good)->dmFields |= DM_COPIES;
    const INT defaultColor = view.GetDefault(SettingId::ColorMode);
    const size_t extra = good.size() - 220;

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing and are handed the size of
        // the private block as an argument.
        std::vector<BYTE> (*make)(const std::vector<BYTE>& good, size_t extra);
        INT copies;
        INT colorMode;
    };
    // The two expected numbers tell how much was accepted. 5 and 0 mean everything, 5 and -1 the
    // public part alone, 1 and -1 nothing at all, and 1 and 0 everything except the bad copy
    // count. Here -1 stands for the package's default colour.
    const Case cases[] = {
        {"valid", [](const std::vector<BYTE>& g, size_t) { return g; }, 5, 0},
        {"flipped signature",
         [](const std::vector<BYTE>& g, size_t) { auto b = g; b[220 + 5] ^= 0x20; return b; }, 1, -1},
        {"foreign hash: public fields only",
         [](const std::vector<BYTE>& g, size_t) { auto b = g; b[220 + 12] ^= 1; return b; }, 5, -1},
        {"no private block",
         [](const std::vector<BYTE>& g, size_t) {
             // The sizes agree with the buffer here, yet the 5 copies in the public part are not
             // taken either: a DEVMODE without a private block is ignored as a whole.
             std::vector<BYTE> b(g.begin(), g.begin() + 220);
             AsDevmode(b)->dmDriverExtra = 0;
             return b;
         },
         1, -1},
        {"dmDriverExtra claims less",
         [](const std::vector<BYTE>& g, size_t e) {
             // Buffer and dmDriverExtra shrink by the same 4 bytes, so the outer sizes still agree
             // and only the contents of the private block can show that something is gone.
             std::vector<BYTE> b(g.begin(), g.end() - 4);
             AsDevmode(b)->dmDriverExtra = static_cast<WORD>(e - 4);
             return b;
         },
         1, -1},
        {"dmSize claims more",
         [](const std::vector<BYTE>& g, size_t e) {
             std::vector<BYTE> b(g);
             // The two added bytes keep the claimed total within the buffer. What is wrong is the
             // start of the private block, which a dmSize of 222 moves two bytes too far.
             b.resize(g.size() + 2);
             AsDevmode(b)->dmSize = 222;
             (void)e;
             return b;
         },
         1, -1},
        {"dmSize claims less",
         [](const std::vector<BYTE>& g, size_t) {
             std::vector<BYTE> b(g);
             // The claimed total stays the same, since 2 bytes move from dmSize to dmDriverExtra,
             // but the private block would now begin two bytes early.
             AsDevmode(b)->dmSize = 218;
             AsDevmode(b)->dmDriverExtra += 2;
             return b;
         },
         1, -1},
        {"copies out of range",
         [](const std::vector<BYTE>& g, size_t) { auto b = g; AsDevmode(b)->dmCopies = 1000; return b; }, 1, 0},
        {"copies negative",
         [](const std::vector<BYTE>& g, size_t) { auto b = g; AsDevmode(b)->dmCopies = -3; return b; }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> caller = c.make(good, extra);
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(caller), DevmodeSource::Defaults));
        EXPECT_EQ(c.copies, holder.accessor->GetInt(SettingId::Copies));
        EXPECT_EQ(c.colorMode < 0 ? defaultColor : c.colorMode, holder.accessor->GetInt(SettingId::ColorMode));
        ExpectOnlyValidValues(holder);
    }

    // Every truncation, with sizes that admit it: always ignored, the defaults stay.
    for (size_t cut = offsetof(DEVMODEW, dmFields) + 4; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<BYTE> caller(good.begin(), good.begin() + cut);
        DEVMODEW* devmode = AsDevmode(caller);
        // The claimed sizes add up to exactly the bytes present: a cut at 100 claims 100 and 0, a
        // cut at 250 claims 220 and 30. The loop starts just past dmFields so that both size
        // fields lie within the buffer when they are written.
        devmode->dmSize = static_cast<WORD>(std::min<size_t>(cut, 220));
        devmode->dmDriverExtra = static_cast<WORD>(cut > 220 ? cut - 220 : 0);
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, devmode, DevmodeSource::Defaults));
        ASSERT_NE(nullptr, holder.devmode);
        // Stronger than checking for valid values: not one byte of a truncated caller may reach
        // the working copy.
        EXPECT_EQ(0, std::memcmp(holder.devmode, defaults.data(), defaults.size()));
    }
}

TEST_F(DevmodeHolderTest, PaperSizesResolveThroughThePaperTable)
{
    InstallPackage();
    DefinitionView view(printer_, info_);
    struct Case {
        const char* name;
        SHORT paper;
        SHORT width;
        SHORT length;
        SHORT expectPaper;
        SHORT expectWidth;
        SHORT expectLength;
        DWORD expectBits;
    };
    // Widths and lengths are in tenths of a millimetre, as in any DEVMODE. A listed paper brings
    // its own size and clears both size bits, so the caller's 1 by 1 disappears. Paper 256 is the
    // user-defined size and keeps them, each dimension judged by itself: a width of 3000 falls
    // back to 2100 while the length of 2500 stays.
    const Case cases[] = {
        {"listed paper A5", 11, 1, 1, 11, 1480, 2100, 0},
        {"paper the table lacks: the default paper", 3, 1, 1, 9, 2100, 2970, 0},
        {"user size", 256, 1500, 2500, 256, 1500, 2500, DM_PAPERLENGTH | DM_PAPERWIDTH},
        {"user size too wide keeps the default width", 256, 3000, 2500, 256, 2100, 2500,
         DM_PAPERLENGTH | DM_PAPERWIDTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> caller = DefaultDevmode();
        DEVMODEW* devmode = AsDevmode(caller);
        devmode->dmPaperSize = c.paper;
        devmode->dmPaperWidth = c.width;
        devmode->dmPaperLength = c.length;
        // Both size bits are set in every case, so where the result lacks them the merge must have
        // cleared them.
        devmode->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, devmode, DevmodeSource::Defaults));
        const DEVMODEW* working = holder.devmode;
        EXPECT_EQ(c.expectPaper, working->dmPaperSize);
        EXPECT_EQ(c.expectWidth, working->dmPaperWidth);
        EXPECT_EQ(c.expectLength, working->dmPaperLength);
        EXPECT_EQ(c.expectBits, working->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH));
        ExpectOnlyValidValues(holder);
    }
}

TEST_F(DevmodeHolderTest, DefaultDevmodeStoredInPrinterData)
{
    InstallPackage();
    std::vector<BYTE> defaults = DefaultDevmode();
    StoreDefaultDevmode(Admin(), info_);
    DWORD type = 0;
    // A starting value that cannot pass for the size, so a call that reports success without
    // writing is noticed. The 0xCC fill of stored does the same for the block.
    DWORD size = 0xDEADBEEF;
    DWORD needed = 0;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer_, const_cast<LPWSTR>(kDevmodeSizeValue), &type, reinterpret_cast<LPBYTE>(&size),
                              sizeof(size), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(defaults.size(), size);
    std::vector<BYTE> stored(defaults.size(), 0xCC);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer_, const_cast<LPWSTR>(kDriverDefaultDevmodeValue), &type, stored.data(),
                              static_cast<DWORD>(stored.size()), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(defaults, stored);
}

TEST_F(DevmodeHolderTest, FitIntoTheCallersLayout)
{
    InstallPackage();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    const DEVMODEW& own = *holder.devmode;
    const WORD ownExtra = own.dmDriverExtra;
    // The table subtracts 30 to get a size that is 2 mod 4, which holds only if the full block is
    // a multiple of four.
    ASSERT_EQ(0, ownExtra % 4);
    struct Case {
        const char* name;
        WORD refSize;
        WORD refExtra;
        DWORD destinationSize;
        // 1 means that the private block was fitted too, -1 that only the public part was written,
        // and 0 that nothing was.
        INT result;
    };
    // destinationSize is refSize plus refExtra in every row but the last, which is one byte less
    // and must therefore be refused.
    const Case cases[] = {
        {"same layout", 220, ownExtra, 220u + ownExtra, 1},
        {"larger private block: copied whole", 220, WORD(ownExtra + 40), 220u + ownExtra + 40, 1},
        {"smaller block, size 2 mod 4", 220, WORD(ownExtra - 30), 220u + ownExtra - 30, 1},
        {"room for the header only", 220, 27, 247, 1},
        {"private block of 20", 220, 20, 240, -1},
        {"older public part", 156, WORD(ownExtra - 30), 156u + ownExtra - 30, 1},
        {"newer public part", 228, ownExtra, 228u + ownExtra, 1},
        {"destination one byte short", 220, ownExtra, 219u + ownExtra, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill makes bytes carried over from the reference recognisable, as the 0xCC in out
        // does for bytes that were never written.
        std::vector<BYTE> reference(c.refSize + c.refExtra, 0x5A);
        DEVMODEW* ref = AsDevmode(reference);
        ref->dmSize = c.refSize;
        ref->dmDriverExtra = c.refExtra;
        ref->dmSpecVersion = 0x0400;
        ref->dmDriverVersion = 0x0001;
        // The 16 bytes beyond the stated size are a guard zone, checked after the call for any
        // write past the end.
        std::vector<BYTE> out(c.destinationSize + 16, 0xCC);
        INT result = holder.FitDevmode(AsDevmode(out), c.destinationSize, ref);
        EXPECT_EQ(c.result, result);
        for (size_t i = c.destinationSize; i < out.size(); ++i)
            ASSERT_EQ(0xCC, out[i]) << i;
        if (result == 0) {
            EXPECT_EQ(std::vector<BYTE>(out.size(), 0xCC), out);
            continue;
        }
        const DEVMODEW* fitted = AsDevmode(out);
        EXPECT_EQ(c.refSize, fitted->dmSize);
        // The versions are the reference's, not the driver's own, because the result has to look
        // like the caller's DEVMODE.
        EXPECT_EQ(0x0400, fitted->dmSpecVersion);
        EXPECT_EQ(0x0001, fitted->dmDriverVersion);
        size_t common = std::min<size_t>(c.refSize, 220);
        // The first 72 bytes hold the device name, versions and sizes, which follow the caller's
        // layout, so the comparison starts at dmFields. For a reference of 156 bytes it covers 84.
        EXPECT_EQ(0, std::memcmp(out.data() + 72, reinterpret_cast<const BYTE*>(&own) + 72, common - 72));
        // For a dmSize of 228, bytes 220 to 227 have no counterpart in the working copy and must
        // be the reference's.
        for (size_t i = 220; i < c.refSize; ++i)
            EXPECT_EQ(0x5A, out[i]);
        if (result == -1) {
            EXPECT_EQ(0, fitted->dmDriverExtra);
            continue;
        }
        EXPECT_LE(fitted->dmDriverExtra, c.refExtra);
        // The private block follows the public size of the reference, which may be 156 or 228 and
        // not 220.
        const BYTE* block = out.data() + c.refSize;
        EXPECT_TRUE(IsValidPrivateDevmode(block, fitted->dmDriverExtra));
        // The kept entries are the working copy's leading ones, their values readable as before.
        DevmodeAccessor fittedAccessor(holder.view, AsDevmode(out));
        ASSERT_TRUE(fittedAccessor.IsValid());
        const PrivateDevmodeEntry* ownEntries = holder.accessor->Entries();
        // entryCount is one higher than the number of settings kept, so a fitted block without any
        // setting still counts one entry.
        WORD kept = fittedAccessor.Header()->entryCount - 1;
        for (WORD i = 0; i < kept; ++i) {
            EXPECT_EQ(ownEntries[i].id, fittedAccessor.Entries()[i].id);
            EXPECT_EQ(holder.accessor->GetInt(ownEntries[i].id), fittedAccessor.GetInt(ownEntries[i].id));
        }
        // With room for the full block every entry must survive; with less, at least one must have
        // been dropped.
        if (c.refExtra >= ownExtra) {
            EXPECT_EQ(holder.accessor->Header()->entryCount, kept + 1);
        } else {
            EXPECT_LT(kept + 1, holder.accessor->Header()->entryCount);
        }
    }
    EXPECT_EQ(0, holder.FitDevmode(holder.devmode, 10000, nullptr));
}

namespace {
int g_fixupCalls = 0;
DevmodeAccessor* g_fixupAccessor = nullptr;
// A hook is a plain function and cannot capture test state, so it reports through the two globals.
// It also sets Copies to 2, which lets the test see that its edit lasts.
LONG_PTR CountFixup(HANDLE, PRINTER_INFO_2W*, DefinitionView*, DevmodeAccessor* accessor)
{
    ++g_fixupCalls;
    g_fixupAccessor = accessor;
    accessor->SetInt(SettingId::Copies, 2);
    return 0;
}
}  // namespace

TEST_F(DevmodeHolderTest, FixupHookRunsOnlyForThisDriversDevmodes)
{
    InstallPackage();
    ASSERT_TRUE(RegisterHookSlot<HookSlot::DevmodeFixup>({CountFixup}));
    std::vector<BYTE> caller = DefaultDevmode();
    struct Case {
        bool foreign;
        int calls;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.foreign);
        // The counter is global and would otherwise carry over from the case before.
        g_fixupCalls = 0;
        std::vector<BYTE> bytes = caller;
        if (c.foreign)
            bytes[220 + 12] ^= 1;
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(bytes), DevmodeSource::Defaults));
        EXPECT_EQ(c.calls, g_fixupCalls);
        if (c.calls != 0) {
            // The hook was given the holder's own accessor, not one on a temporary copy, so what
            // it sets is part of the result.
            EXPECT_EQ(holder.accessor, g_fixupAccessor);
            EXPECT_EQ(2, holder.accessor->GetInt(SettingId::Copies));
        }
    }
}

TEST_F(DevmodeHolderTest, CloneIsIndependent)
{
    InstallPackage();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    holder.SetInt(SettingId::Copies, 4);
    DevmodeHolder copy;
    copy.Clone(holder);
    ASSERT_NE(nullptr, copy.accessor);
    // The clone must have its own buffer; with a shared one, setting 6 copies below would change
    // the source as well.
    EXPECT_NE(holder.devmode, copy.devmode);
    EXPECT_EQ(4, copy.accessor->GetInt(SettingId::Copies));
    copy.SetInt(SettingId::Copies, 6);
    EXPECT_EQ(4, holder.accessor->GetInt(SettingId::Copies));
    EXPECT_EQ(1, holder.SetString(SettingId::JobName, u"Quarterly"));
    EXPECT_EQ(std::u16string(u"Quarterly"), holder.accessor->GetString(SettingId::JobName));
    DevmodeHolder empty;
    DevmodeHolder stillEmpty;
    // Cloning a holder that was never initialised is allowed and leaves the target empty.
    stillEmpty.Clone(empty);
    EXPECT_EQ(nullptr, stillEmpty.devmode);
}

// The defaults are built once per driver and copied: each printer of the driver still
// gets the builder's bytes, with its own name and the hash of the driver name it gives.
TEST_F(DevmodeHolderTest, DefaultsMatchTheBuilderForEveryPrinterOfTheDriver)
{
    InstallPackage();
    host::PrinterSetup setup;
    setup.name = u"Second Office Colour";
    setup.driverName = kDriverName;
    host::AddPrinter(setup);
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Second Office Colour"), &second, nullptr));
    PRINTER_INFO_2W* secondInfo = QueryPrinterInfo2(second);
    ASSERT_NE(nullptr, secondInfo);
    // These are shallow copies whose strings still belong to info_, so they must not outlive it
    // and are not freed.
    PRINTER_INFO_2W unnamed = *info_;
    unnamed.pPrinterName = nullptr;
    PRINTER_INFO_2W noDriverName = *info_;
    noDriverName.pDriverName = nullptr;
    struct Case {
        const char* name;
        HANDLE printer;
        PRINTER_INFO_2W* info;
    };
    // The first printer comes round again at the end to show that neither the second printer's
    // name nor a missing name has stuck to the kept defaults.
    const Case cases[] = {
        {"first printer", printer_, info_},
        {"second printer", second, secondInfo},
        {"no printer name", printer_, &unnamed},
        {"driver found by the printer, not named", printer_, &noDriverName},
        {"first printer again", printer_, info_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD needed = 0;
        BuildDefaultDevmode(c.printer, c.info, nullptr, 0, &needed);
        std::vector<BYTE> built(needed, 0);
        ASSERT_TRUE(BuildDefaultDevmode(c.printer, c.info, AsDevmode(built), needed, &needed));
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(c.printer, c.info, nullptr, DevmodeSource::Defaults));
        ASSERT_NE(nullptr, holder.devmode);
        // Without a buffer CopyDevmode just returns the size. It is checked first because the
        // comparison below reads that many bytes from the holder.
        ASSERT_EQ(needed, CopyDevmode(nullptr, 0, holder.devmode));
        EXPECT_EQ(built, std::vector<BYTE>(reinterpret_cast<BYTE*>(holder.devmode),
                                           reinterpret_cast<BYTE*>(holder.devmode) + needed));
    }
    DevmodeHolder secondHolder;
    ASSERT_TRUE(secondHolder.Init(second, secondInfo, nullptr, DevmodeSource::Defaults));
    EXPECT_EQ(std::u16string(u"Second Office Colour"), secondHolder.accessor->GetString(SettingId::DeviceName));
    EXPECT_EQ(DriverNameHash(kDriverName), secondHolder.accessor->Header()->driverHash);
    DevmodeHolder hashless;
    ASSERT_TRUE(hashless.Init(printer_, &noDriverName, nullptr, DevmodeSource::Defaults));
    // The driver is still found through the printer handle, but the hash is made from the name in
    // the printer info, and without a name it is 0.
    EXPECT_EQ(0u, hashless.accessor->Header()->driverHash);
    MemFree(secondInfo);
    ClosePrinter(second);
}

namespace {
constexpr INT Id(SettingId id) { return static_cast<INT>(id); }
}  // namespace

// The defaults a driver keeps are built only from a database that was read whole: after
// a failed allocation at any point of the first use, the next use gives the builder's bytes.
TEST_F(DevmodeHolderTest, DefaultsKeptOnlyFromAWholeRead)
{
    InstallPackage();
    std::vector<BYTE> defaults = DefaultDevmode();
    int failed = 0;
    // nth picks the allocation that fails. The loop normally leaves through the break at its end;
    // 4000 is only a backstop.
    for (int nth = 1; nth < 4000; ++nth) {
        SCOPED_TRACE(nth);
        // Drops what the previous round kept, so each round is a first use that has to read and
        // build again.
        FreeAllDriverData();
        host::InjectFailure("GlobalAlloc", nth);
        bool built = false;
        {
            DevmodeHolder first;
            // The result is not checked, since a failure is allowed here; what counts is whether
            // the bytes came out right.
            first.Init(printer_, info_, nullptr, DevmodeSource::Defaults);
            built = first.devmode != nullptr &&
                    std::vector<BYTE>(reinterpret_cast<BYTE*>(first.devmode),
                                      reinterpret_cast<BYTE*>(first.devmode) + defaults.size()) == defaults;
        }
        // Must come before ClearFaults. If the first use makes 4 allocations, then with nth at 5
        // this one is the fifth and fails, which shows that every point has been tried.
        HGLOBAL probe = GlobalAlloc(GMEM_FIXED, 1);   // NULL: the failure was still to come
        host::ClearFaults();
        if (probe != nullptr)
            GlobalFree(probe);
        failed += built ? 0 : 1;
        DevmodeHolder again;
        ASSERT_TRUE(again.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
        ASSERT_NE(nullptr, again.devmode);
        EXPECT_EQ(defaults, std::vector<BYTE>(reinterpret_cast<BYTE*>(again.devmode),
                                              reinterpret_cast<BYTE*>(again.devmode) + defaults.size()));
        if (probe == nullptr)
            break;
    }
    // Guards against an empty success: at least one injected failure must really have spoiled a
    // first use.
    EXPECT_GT(failed, 0);
}

// Merge rules by value, over planted definitions on a printer of that driver.
class MergeRules : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ClearRegistries();
        FreeAllDriverData();
        // After id, type and default come DataSize and DataMode; from the seventh column on follow
        // lower bound, upper bound, list, DataOption, MaxChar, character type and prohibited
        // characters. Setting 150 thus holds 8 characters, of which 5 may be used, without ! or ?,
        // and 151 takes digits only.
        PlantDefinitions(kPlantedDriver, {
            {Id(SettingId::PaperSize), u"short", u"11", 4, 0, 0, 1, 32767, {1, 9, 11, 256}},
            {Id(SettingId::Copies), u"short", u"1", 4, 0, 0, 1, 999},
            {Id(SettingId::DefaultSource), u"short", u"7"},                            // no range, no list
            {Id(SettingId::PrintQuality), u"short", u"600", 4, 0, 0, 0, 1200},        // a range starting at 0
            {Id(SettingId::Color), u"short", u"2", 4, 0, 0, 0, 0, {1, 2}, 0x20},      // the list is not tested
            {Id(SettingId::Duplex), u"short", u"1", 4, 0, 0, 0, 0, {1, 2, 3}},
            {Id(SettingId::FieldPaperSize), u"bool", u"true"},
            {Id(SettingId::FieldCopies), u"bool", u"true"},
            {Id(SettingId::FieldDefaultSource), u"bool", u"true"},
            {Id(SettingId::FieldPrintQuality), u"bool", u"true"},
            {Id(SettingId::FieldColor), u"bool", u"true"},
            {Id(SettingId::FieldDuplex), u"bool", u"true"},
            {Id(SettingId::FieldFormName), u"bool", u"false"},
            {120, u"int", u"5", 4, 0, 0, -10, 10},
            {121, u"int", u"0", 4, 0, 0, 0, 0, {0, 4, 8}},
            {122, u"int", u"3", 4, 3},   // DataMode 3: never merged
            {150, u"string", u"ok", 8, 0, 0, 0, 0, {}, 0, 5, 0, u"!?"},
            {151, u"string", u"12", 5, 0, 0, 0, 0, {}, 0, 0, 1},
            {152, u"binary", u"AAAAAA==", 4},
        });
        host::PrinterSetup setup;
        setup.name = u"Planted Printer";
        // The shared driver name is what ties this printer to the definitions planted above.
        setup.driverName = kPlantedDriver;
        host::AddPrinter(setup);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Planted Printer"), &printer_, nullptr));
        info_ = QueryPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
        DWORD needed = 0;
        BuildDefaultDevmode(printer_, info_, nullptr, 0, &needed);
        defaults_.assign(needed, 0);
        ASSERT_TRUE(BuildDefaultDevmode(printer_, info_, AsDevmode(defaults_), needed, &needed));
    }
    // The base fixture is HostTest, so the info block and the handle opened in SetUp are released
    // here, before the planted data and the host go.
    void TearDown() override
    {
        MemFree(info_);
        ClosePrinter(printer_);
        FreeAllDriverData();
        ClearRegistries();
        HostTest::TearDown();
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    std::vector<BYTE> defaults_;
};

TEST_F(MergeRules, ScalarsPassRangeAndList)
{
    struct Case {
        INT id;
        INT incoming;
        INT expected;
    };
    // A refused value gives the default and is not moved to the nearest bound: 1000 copies become
    // 1, not 999, and 11 for setting 120 becomes 5, not 10. Colour 7 stays although its list has
    // only 1 and 2, because its DataOption is 0x20.
    const Case cases[] = {
        {Id(SettingId::Copies), 0, 1},           {Id(SettingId::Copies), 1, 1},
        {Id(SettingId::Copies), 999, 999},       {Id(SettingId::Copies), 1000, 1},
        {Id(SettingId::DefaultSource), 30000, 30000},
        {Id(SettingId::PrintQuality), -1, 600},  {Id(SettingId::PrintQuality), 0, 0},
        {Id(SettingId::PrintQuality), 1200, 1200}, {Id(SettingId::PrintQuality), 1201, 600},
        {Id(SettingId::Color), 7, 7},            {Id(SettingId::Duplex), 4, 1},
        {Id(SettingId::Duplex), 3, 3},
        {120, 11, 5}, {120, -10, -10}, {120, -11, 5},
        {121, 5, 0},  {121, 8, 8},
        {122, 9, 3},
    };
    // Serves only to lend its view to the writers below, which need the definitions to find each
    // item.
    DevmodeHolder reader;
    ASSERT_TRUE(reader.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " <- " << c.incoming);
        std::vector<BYTE> caller = defaults_;
        DevmodeAccessor writer(reader.view, AsDevmode(caller));
        // The accessor stores even values outside the definition, so any correction seen below was
        // made by the merge in Init.
        ASSERT_EQ(1, writer.SetInt(c.id, c.incoming));
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(caller), DevmodeSource::Defaults));
        EXPECT_EQ(c.expected, holder.accessor->GetInt(c.id));
    }
}

TEST_F(MergeRules, StringsPassTheirConditions)
{
    struct Case {
        INT id;
        std::u16string incoming;
        bool terminated;
        std::u16string expected;
    };
    // A refused text is replaced by the whole default, never shortened or cleaned: "toolong" has 7
    // characters against a MaxChar of 5 and gives "ok", not "toolo".
    const Case cases[] = {
        {150, u"hello", true, u"hello"},
        {150, u"hel!o", true, u"ok"},     // a prohibited character
        {150, u"toolong", true, u"ok"},   // above MaxChar
        {150, u"abcdefgh", false, u"ok"},  // no NUL within DataSize
        {151, u"123", true, u"123"},
        {151, u"12a", true, u"12"},        // not all digits
    };
    DevmodeHolder reader;
    ASSERT_TRUE(reader.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.incoming.begin(), c.incoming.end()));
        std::vector<BYTE> caller = defaults_;
        DevmodeAccessor writer(reader.view, AsDevmode(caller));
        const BYTE* text = nullptr;
        UINT stored = 0;
        // Written straight into the item, so that a text without its NUL can be planted.
        ASSERT_EQ(1, writer.Get(c.id, &text, 8, nullptr, &stored));
        // stored is in bytes, two for each character. The zero fill terminates any text shorter
        // than the item.
        std::vector<WCHAR> raw(stored / 2, u'\0');
        std::copy(c.incoming.begin(), c.incoming.begin() + std::min(c.incoming.size(), raw.size()), raw.begin());
        if (!c.terminated) {
            // Only a text that fills the item exactly leaves no zero behind it; "abcdefgh" has
            // just the 8 characters needed.
            ASSERT_EQ(raw.size(), c.incoming.size());
        }
        // text points into the caller's own bytes, so writing through it changes the DEVMODE that
        // Init is about to merge.
        std::memcpy(const_cast<BYTE*>(text), raw.data(), stored);
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(caller), DevmodeSource::Defaults));
        EXPECT_EQ(c.expected, holder.accessor->GetString(c.id));
    }
    // A binary is taken as it comes.
    std::vector<BYTE> caller = defaults_;
    ASSERT_EQ(1, DevmodeAccessor(reader.view, AsDevmode(caller)).Set(152, "\x01\x02\x03\x04", 4, SettingType::Binary));
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, AsDevmode(caller), DevmodeSource::Defaults));
    UINT size = 0;
    EXPECT_EQ(0, std::memcmp("\x01\x02\x03\x04", holder.accessor->GetBinary(152, &size), 4));
}

TEST_F(MergeRules, FormNamesGiveTheirPaperCode)
{
    struct Case {
        const char16_t* form;
        SHORT expected;
    };
    // Built-in forms come in DMPAPER order: "Letter" is code 1, "A4" code 9.
    const Case cases[] = {{u"Letter", 1}, {u"a4", 9}, {u"Tabloid", 11}, {u"No such form", 11}};
    // "Letter" and "a4" give 1 and 9, both in the planted paper list, and the second shows that
    // case does not matter. "Tabloid" is code 3, which the list lacks, so it ends at the default
    // 11 just as an unknown form does.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form, c.form + lstrlenW(c.form)));
        std::vector<BYTE> caller = defaults_;
        DEVMODEW* devmode = AsDevmode(caller);
        lstrcpynW(devmode->dmFormName, c.form, CCHFORMNAME);
        // The form name must be marked as present, since its planted default is false, and the
        // paper size as absent, so that it does not compete with the form.
        devmode->dmFields = (devmode->dmFields | DM_FORMNAME) & ~DM_PAPERSIZE;
        devmode->dmPaperSize = 0;   // out of range, so the form decides
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, devmode, DevmodeSource::Defaults));
        EXPECT_EQ(c.expected, holder.devmode->dmPaperSize);
    }
}
