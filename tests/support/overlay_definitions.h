// Overlay definitions in a printer's user-data store, as the overlay definition dialog saves them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"

// The defaulted comparison covers all five fields, so a test can compare a whole list written by
// WriteOverlays with the one ReadOverlays returns.
struct StoredOverlay {
    INT number;
    std::u16string name;
    std::u16string forms;
    DWORD selection;   // 0 every page, 1 first, 2 odd, 3 even, 4 the range
    std::u16string range;
    bool operator==(const StoredOverlay&) const = default;
};

// Each overlay becomes one setting block whose id is its number, appended to the user-data store;
// the file is saved once at the end. Assertions return from this function only, so callers have to
// check for a fatal failure.
inline void WriteOverlays(HANDLE printer, PRINTER_INFO_2W* info, const std::vector<StoredOverlay>& overlays)
{
    DefinitionView view(printer, info);
    const WCHAR* path = DriverFileTable(printer, info).FindFile(static_cast<UINT>(FileKind::UserData));
    ASSERT_NE(nullptr, path);
    // The user-data folder may not exist yet in a fresh sandbox; nothing is done when it does.
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path)).parent_path());
    SettingStore store(&view, path);
    for (const StoredOverlay& overlay : overlays) {
        SettingBlock* block = BuildSettingBlock(&view, kCategoryOverlay, static_cast<UINT>(overlay.number));
        ASSERT_NE(nullptr, block);
        SetSettingString(block, static_cast<INT>(SettingId::OverlayRecName), overlay.name.c_str());
        SetSettingString(block, static_cast<INT>(SettingId::OverlayRecForms), overlay.forms.c_str());
        SetSettingDword(block, SettingId::OverlayRecPageSelection, overlay.selection);
        SetSettingString(block, static_cast<INT>(SettingId::OverlayRecPageRange), overlay.range.c_str());
        ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
        // The block still belongs to this function after WriteBlock, so it is freed here on each
        // round.
        MemFree(block);
    }
    ASSERT_TRUE(store.Save());
}

// The stored definitions in their order.
inline std::vector<StoredOverlay> ReadOverlays(HANDLE printer, PRINTER_INFO_2W* info)
{
    DefinitionView view(printer, info);
    const WCHAR* path = DriverFileTable(printer, info).FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return {};
    SettingStore store(&view, path);
    // Asked twice: without a buffer the call gives the number of blocks, which sizes the vector,
    // and the second call fills in their ids. With no blocks the second call is left out.
    std::vector<INT> ids(store.CountBlocks(kCategoryOverlay, nullptr, 0));
    if (!ids.empty())
        store.CountBlocks(kCategoryOverlay, ids.data(), static_cast<UINT>(ids.size()));
    std::vector<StoredOverlay> overlays;
    for (INT id : ids) {
        // Looked up by id, not by position, as the list holds ids. A block that can't be read is
        // skipped, so the result can be shorter than the count.
        SettingBlock* block = store.ReadBlock(kCategoryOverlay, id, kStoreById);
        if (block == nullptr)
            continue;
        overlays.push_back({id, GetSettingString(block, static_cast<INT>(SettingId::OverlayRecName)),
                            GetSettingString(block, static_cast<INT>(SettingId::OverlayRecForms)),
                            GetSettingDword(block, SettingId::OverlayRecPageSelection),
                            GetSettingString(block, static_cast<INT>(SettingId::OverlayRecPageRange))});
        // Freed only after the entry above holds its own strings.
        MemFree(block);
    }
    return overlays;
}

// The slot count (printer information 63) of an own copy of the package's definitions: `value`,
// or, for an empty one, no such information (its entry moved to an id nothing reads).
inline void SetOverlaySlotCount(const std::filesystem::path& definitions, const std::string& value)
{
    // The file is read whole, edited as text and written back in place, so it must be a test's own
    // copy, as OwnDriverFile makes it; writing through a link would change the package.
    std::string text;
    {
        // The inner scope closes the reader before the same file is truncated for writing.
        std::ifstream in(definitions, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Matched to the letter, including the value 4. With "8" the entry becomes id 63 with value 8,
    // after which a second call no longer finds it and fails the assertion.
    const std::string entry = "<SupportData id=\"63\"><Value type=\"int\">4</Value>";
    const size_t at = text.find(entry);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, entry.size(),
                 value.empty() ? "<SupportData id=\"250\"><Value type=\"int\">4</Value>"
                               : "<SupportData id=\"63\"><Value type=\"int\">" + value + "</Value>");
    std::ofstream(definitions, std::ios::binary | std::ios::trunc) << text;
}
