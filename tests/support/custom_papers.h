// Custom papers in a printer's user-data store, as the custom-paper page saves them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"

// One paper as a test lists it; both sizes are in tenths of a millimetre, so a sheet 210 mm wide
// has width 2100.
struct CustomPaper {
    UINT number;   // 356 and up
    const char16_t* name;
    DWORD width;   // 0.1 mm
    DWORD length;
};

// Builds one block per paper, appends it to the store and writes the file once at the end. A
// failed ASSERT ends only this function, before the save, and the caller continues.
inline void WriteCustomPapers(HANDLE printer, PRINTER_INFO_2W* info, const std::vector<CustomPaper>& papers)
{
    DefinitionView view(printer, info);
    const WCHAR* path = DriverFileTable(printer, info).FindFile(static_cast<UINT>(FileKind::UserData));
    ASSERT_NE(nullptr, path);
    // The store's path is a Windows one, so it is mapped to the host's file system before its
    // folders are made; folders that already exist are left alone.
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path)).parent_path());
    SettingStore store(&view, path);
    for (const CustomPaper& paper : papers) {
        SettingBlock* block = BuildSettingBlock(&view, kCategoryCustomPaper, paper.number);
        ASSERT_NE(nullptr, block);
        SetSettingString(block, static_cast<INT>(SettingId::CustomPaperRecName), paper.name);
        SetSettingDword(block, SettingId::CustomPaperRecWidth, paper.width);
        SetSettingDword(block, SettingId::CustomPaperRecLength, paper.length);
        ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
        MemFree(block);
    }
    ASSERT_TRUE(store.Save());
}
