// EnumFormsW level 1 as the DEVMODE merge reads it: the size protocol and the
// built-in forms in DMPAPER order (position + 1 is the form's DMPAPER code).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/testing.h"

namespace {

// Reads the forms of a freshly added printer through EnumFormsW and checks how the call reports
// sizes, then where the forms sit and what they measure. The fixture opens the printer, and
// Needed() makes the sizing call that both tests base their buffers on. The list holds 118 forms,
// and their order matters as much as their content, because a paper code serves directly as an
// index.
constexpr char16_t kPrinter[] = u"ZBN36 Forms";

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        host::PrinterSetup setup;
        setup.name = kPrinter;
        host::AddPrinter(setup);
        // The cast only satisfies the non-const parameter type. The handle is needed by each call
        // the tests make.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    }
    void TearDown() override
    {
        ClosePrinter(printer_);
        host::DeletePrinter(kPrinter);
    }
    // A call without a buffer must fail and still report the size, which depends on the names as
    // well as on the number of forms.
    DWORD Needed()
    {
        DWORD needed = 0;
        DWORD returned = 0;
        EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned));
        return needed;
    }
    HANDLE printer_ = nullptr;
};

TEST_F(FormsTest, SizeProtocol)
{
    const DWORD needed = Needed();
    // Strictly greater, because the names need room behind the 118 records.
    ASSERT_GT(needed, 118 * sizeof(FORM_INFO_1W));
    struct Row {
        const char* label;
        DWORD size;
        bool ok;
    } const rows[] = {{"no room", 0, false}, {"one byte short", needed - 1, false}, {"exact", needed, true},
                      {"larger", needed + 64, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<BYTE> buffer(needed + 64, 0xCC);
        DWORD got = 0;
        // Planted so that the 0 expected from a short call has to be written by the call itself.
        DWORD returned = 0xCCCCCCCC;
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(row.ok ? TRUE : FALSE, EnumFormsW(printer_, 1, buffer.data(), row.size, &got, &returned));
        EXPECT_EQ(needed, got);
        EXPECT_EQ(row.ok ? 118u : 0u, returned);
        if (!row.ok) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            EXPECT_EQ(0xCC, buffer[0]) << "a short buffer stays untouched";
        }
        // In the "larger" row the call is told about these 64 bytes and must still leave them
        // alone.
        for (size_t i = needed; i < buffer.size(); ++i)
            ASSERT_EQ(0xCC, buffer[i]);
    }
    DWORD got = 0;
    DWORD returned = 0;
    // With no buffer given, the unsupported level is still reported ahead of the missing room.
    EXPECT_FALSE(EnumFormsW(printer_, 2, nullptr, 0, &got, &returned));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError());
}

TEST_F(FormsTest, BuiltinFormsSitAtTheirDmpaperCode)
{
    const DWORD needed = Needed();
    std::vector<BYTE> buffer(needed);
    DWORD returned = 0;
    DWORD got = 0;
    ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &got, &returned));
    auto forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    // Sizes are in thousandths of a millimetre: Letter is 215.9 by 279.4 mm, so 215900 by 279400.
    struct Row {
        short dmpaper;
        const char16_t* name;
        LONG width;
        LONG height;
    } const rows[] = {
        {DMPAPER_LETTER, u"Letter", 215900, 279400},  {2, u"Letter Small", 215900, 279400},
        {3, u"Tabloid", 279400, 431800},              {4, u"Ledger", 431800, 279400},
        {DMPAPER_LEGAL, u"Legal", 215900, 355600},    {6, u"Statement", 139700, 215900},
        {7, u"Executive", 184150, 266700},            {DMPAPER_A3, u"A3", 297000, 420000},
        {DMPAPER_A4, u"A4", 210000, 297000},          {11, u"A5", 148000, 210000},
        {13, u"B5 (JIS)", 182000, 257000},            {20, u"Envelope #10", 104775, 241300},
        {27, u"Envelope DL", 110000, 220000},         {43, u"Japanese Postcard", 100000, 148000},
        {70, u"A6", 105000, 148000},                  {77, u"A4 Rotated", 297000, 210000},
        {118, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dmpaper);
        // Codes start at 1 and the array at 0: A4 has code 9 and sits at forms[8].
        const FORM_INFO_1W& form = forms[row.dmpaper - 1];
        EXPECT_EQ(std::u16string(row.name), std::u16string(form.pName));
        EXPECT_EQ(row.width, form.Size.cx);
        EXPECT_EQ(row.height, form.Size.cy);
        EXPECT_EQ(static_cast<DWORD>(FORM_BUILTIN), form.Flags);
        // The imageable area covers the whole sheet, from 0 to the full height.
        EXPECT_EQ(0, form.ImageableArea.left);
        EXPECT_EQ(row.height, form.ImageableArea.bottom);
    }
    for (DWORD i = 0; i < returned; ++i) {
        auto name = reinterpret_cast<const BYTE*>(forms[i].pName);
        ASSERT_GE(name, buffer.data() + returned * sizeof(FORM_INFO_1W));
        // Adds the length with its NUL, times two bytes. The + 1 under a strict comparison lets a
        // name end exactly at needed.
        ASSERT_LT(name + (std::char_traits<char16_t>::length(forms[i].pName) + 1) * 2, buffer.data() + needed + 1);
    }
}

}  // namespace
