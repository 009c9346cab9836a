// The package's dialog module against the package's definitions: every page the
// sheets list, every dialog a control record opens and every control a record names
// has its template, in English and in German.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/services/resources.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"

namespace {

constexpr UINT kSubDialogByValue = 10;
constexpr UINT kListEntryEdit = 11;
constexpr UINT kValueList = 2;
constexpr UINT kDialogEnd = 13;

// Reads the control ids of an extended dialog template; false when the bytes end early.
class TemplateReader {
public:
    TemplateReader(const BYTE* bytes, DWORD size) : bytes_(bytes), size_(size) {}

    bool ControlIds(std::set<UINT>* ids)
    {
        WORD version = 0, signature = 0, count = 0;
        DWORD style = 0;
        if (!Word(&version) || !Word(&signature) || version != 1 || signature != 0xFFFF)
            return false;
        if (!Skip(8) || !Dword(&style) || !Word(&count) || !Skip(8) || !SizeOrOrdinal() || !SizeOrOrdinal() ||
            !SizeOrOrdinal())
            return false;
        if ((style & 0x40) != 0 && (!Skip(6) || !SizeOrOrdinal()))   // DS_SETFONT: size, weight, italic, charset, face
            return false;
        for (WORD i = 0; i < count; ++i) {
            DWORD id = 0;
            WORD extra = 0;
            at_ = (at_ + 3) & ~size_t{3};
            if (!Skip(20) || !Dword(&id) || !SizeOrOrdinal() || !SizeOrOrdinal() || !Word(&extra) || !Skip(extra))
                return false;
            ids->insert(id);
        }
        return true;
    }

private:
    bool Skip(size_t n)
    {
        if (at_ + n > size_)
            return false;
        at_ += n;
        return true;
    }
    bool Word(WORD* value)
    {
        if (at_ + 2 > size_)
            return false;
        *value = static_cast<WORD>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool Dword(DWORD* value)
    {
        WORD low = 0, high = 0;
        if (!Word(&low) || !Word(&high))
            return false;
        *value = low | static_cast<DWORD>(high) << 16;
        return true;
    }
    // A resource ordinal (0xFFFF, n), an empty text, or a NUL-terminated text.
    bool SizeOrOrdinal()
    {
        WORD first = 0;
        if (!Word(&first))
            return false;
        if (first == 0xFFFF)
            return Skip(2);
        for (WORD c = first; c != 0;)
            if (!Word(&c))
                return false;
        return true;
    }

    const BYTE* bytes_;
    size_t size_;
    size_t at_ = 0;
};

class DialogTemplates : public PackageDriverTest {
protected:
    void SetUp() override
    {
        PackageDriverTest::SetUp();
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::DialogModule));
        ASSERT_NE(nullptr, path);
        module_ = LoadLibraryW(path);
        ASSERT_NE(nullptr, module_);
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
        PackageDriverTest::TearDown();
    }

    // The control ids of the dialog's template in the user's language; false without one.
    bool ControlsOf(WORD dialogId, std::set<UINT>* ids)
    {
        DWORD size = 0;
        const DLGTEMPLATE* bytes = GetDialogTemplate(module_, dialogId, &size);
        return bytes != nullptr && TemplateReader(reinterpret_cast<const BYTE*>(bytes), size).ControlIds(ids);
    }

    HMODULE module_ = nullptr;
};

// The dialogs the sheets and the records name, and the controls that must be in one of them.
struct Named {
    std::set<UINT> dialogs;
    std::set<UINT> controls;
};

// Records that are rows drawn inside the option table 20030, not windows of their own.
bool IsOptionTableRow(UINT id)
{
    return (id >= 20051 && id <= 20059) || id == 20172 || id == 20173;
}

// `hasTemplate` tells the records that are dialogs from those that are controls.
template <typename HasTemplate>
Named NamedByPackage(HANDLE printer, PRINTER_INFO_2W* info, HasTemplate hasTemplate)
{
    Named named;
    WORD pages[10] = {};
    for (UINT i = 0, n = GetPreferencePages(printer, info, pages); i < n; ++i)
        named.dialogs.insert(pages[i]);
    for (UINT i = 0, n = GetPropertyPages(printer, info, pages); i < n; ++i)
        named.dialogs.insert(pages[i]);
    ResourceView resources(printer, info);
    std::set<UINT> recordIds, notControls;
    resources.iteration = 0;
    while (ResourceData* record = resources.Next()) {
        const auto id = static_cast<UINT>(record->id);
        recordIds.insert(id);
        if (record->controlTypeId == kDialogEnd || hasTemplate(id))
            named.dialogs.insert(id);
        for (UINT o = 0; o < record->optionCount; ++o) {
            const ControlOption* option = record->options[o];
            if (option->type == kSubDialogByValue)
                for (UINT v = 2; v < option->count; v += 2)
                    named.dialogs.insert(static_cast<UINT>(option->values[v]));
            if (option->type == kListEntryEdit && option->count >= 4 && option->values[3] != 0)
                named.dialogs.insert(static_cast<UINT>(option->values[3]));
            // Pictures and areas a value list names are resources, not windows.
            if (option->type == kValueList)
                for (UINT v = 0; v < option->count; ++v)
                    notControls.insert(static_cast<UINT>(option->values[v]));
        }
    }
    for (UINT id : recordIds)
        if (!named.dialogs.count(id) && !notControls.count(id) && !IsOptionTableRow(id))
            named.controls.insert(id);
    return named;
}

}  // namespace

TEST_F(DialogTemplates, EveryNamedDialogAndControlHasItsTemplate)
{
    host::SetUserUiLanguage(0x0409);
    const Named named = NamedByPackage(printer_, info_, [&](UINT id) {
        DWORD size = 0;
        return GetDialogTemplate(module_, static_cast<WORD>(id), &size) != nullptr;
    });
    ASSERT_GE(named.dialogs.size(), 7u);   // at least the seven pages of the two sheets
    ASSERT_GT(named.controls.size(), 100u);
    for (LANGID language : {LANGID(0x0409), LANGID(0x0407)}) {
        host::SetUserUiLanguage(language);
        std::set<UINT> placed;
        for (UINT dialog : named.dialogs)
            EXPECT_TRUE(ControlsOf(static_cast<WORD>(dialog), &placed)) << "dialog " << dialog << " language " << language;
        for (UINT control : named.controls)
            EXPECT_TRUE(placed.count(control)) << "control " << control << " language " << language;
    }
}
