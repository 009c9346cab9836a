// FontSubstitutionDocHook on a test DC: the stored table sent at the first page after the DC
// was made or reset, as 68-byte entries, only with substitution on.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "common/stores/setting_store.h"
#include "tests/support/escape_recording_fixture.h"
#include "ui/features/feature_hooks.h"

namespace {

constexpr DWORD kTable = static_cast<DWORD>(PrivateEscape::FontSubstitutionTable);

struct Row {
    std::u16string face;
    INT value;
};

// The escape's bytes for the entries: the face in 32 WCHARs (31 at most, NUL-padded), the value.
std::string Entries(const std::vector<Row>& rows)
{
    std::string bytes;
    for (const Row& row : rows) {
        char entry[68] = {};
        std::memcpy(entry, row.face.data(), std::min<size_t>(row.face.size(), 31) * sizeof(WCHAR));
        const DWORD value = static_cast<DWORD>(row.value);
        std::memcpy(entry + 64, &value, 4);
        bytes.append(entry, sizeof(entry));
    }
    return bytes;
}

class FontSubstitutionHook : public EscapeRecordingTest {
protected:
    void SetUp() override
    {
        EscapeRecordingTest::SetUp();
        if (HasFatalFailure())
            return;
        host::SetAnsiCodePage(1252);
        view_ = new DefinitionView(printer_, info_);
        record_.definitions = view_;
        path_ = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_FALSE(path_.empty());
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path_)).parent_path());
        supported_ = {kTable};
    }
    void TearDown() override
    {
        record_.definitions = nullptr;
        delete view_;
        EscapeRecordingTest::TearDown();
    }

    void Store(const std::vector<Row>& rows)
    {
        SettingStore store(view_, path_.c_str());
        for (const Row& row : rows) {
            SettingBlock* block = BuildSettingBlock(view_, kCategoryFontSubstitution, 0);
            ASSERT_NE(nullptr, block);
            SetSettingString(block, static_cast<INT>(SettingId::FontSubRecFace), row.face.c_str());
            // The store keeps what its definitions allow; a value past the fonts is written in the file.
            SetSettingDword(block, SettingId::FontSubRecValue, static_cast<DWORD>(row.value));
            ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
            MemFree(block);
        }
        ASSERT_TRUE(store.Save());
    }

    INT Event(INT event)
    {
        return FontSubstitutionDocHook(printer_, info_, dc_, event, &state_, 0, nullptr, 0, nullptr);
    }

    DefinitionView* view_ = nullptr;
    std::u16string path_;
};

TEST_F(FontSubstitutionHook, SendsTheStoredTableAtTheFirstPage)
{
    Set(SettingId::FontSubstitution, 1);
    Store({{u"Liberation Sans", 5}, {u"Liberation Mono", -1}, {u"A face name of thirty-one chars", 2}});
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    const std::vector<SentEscape> expected = {
        {kTable, Entries({{u"Liberation Sans", 5}, {u"Liberation Mono", -1}, {u"A face name of thirty-one chars", 2}})}};
    EXPECT_EQ(expected, sent_);
    // Later pages of the DC send nothing; after a reset the next first page sends it again.
    record_.pagesSinceReset = 1;
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_EQ(1u, sent_.size());
    record_.pagesSinceReset = 0;
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_EQ(2u, sent_.size());
}

TEST_F(FontSubstitutionHook, NothingWithSubstitutionOffOrWithoutTheEscape)
{
    Store({{u"Liberation Sans", 5}});
    Set(SettingId::FontSubstitution, 0);
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_TRUE(sent_.empty());
    Set(SettingId::FontSubstitution, 1);
    supported_.clear();
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(1, FontSubstitutionDocHook(printer_, info_, dc_, DOCUMENTEVENT_STARTPAGE, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(FontSubstitutionHook, AnEmptyTableIsSentEmpty)
{
    Set(SettingId::FontSubstitution, 1);
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    EXPECT_EQ((std::vector<SentEscape>{{kTable, ""}}), sent_);
}

// The store is every user's to write: a device font the printer does not have prints as TrueType.
TEST_F(FontSubstitutionHook, AValuePastThePrintersFontsIsSentAsNone)
{
    Set(SettingId::FontSubstitution, 1);
    Store({{u"Liberation Sans", 8}, {u"Liberation Serif", 9}, {u"Liberation Mono", 200}});
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    // Nine fonts on a code-page 1252 system: the double-byte ones are not the printer's here.
    EXPECT_EQ((std::vector<SentEscape>{{kTable, Entries({{u"Liberation Sans", 8}, {u"Liberation Serif", -1},
                                                          {u"Liberation Mono", -1}})}}),
              sent_);
}

}  // namespace
