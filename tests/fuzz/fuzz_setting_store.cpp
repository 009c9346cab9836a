// A user-data store is a file in the user's own folders, so any bytes may be in it: every
// category is read by position and by id, a block is added and one removed, and the store
// saved. A store that loaded must save, and what Save wrote must load again with the
// same tables.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_printer.h"

namespace {
constexpr const char16_t* kPath = u"C:\\fuzz\\USER.XML";
constexpr UINT kCategories = 6;
constexpr UINT kMaxIds = 64;

HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;
DefinitionView* g_view = nullptr;
std::string g_storeFile;   // the Linux path of kPath

void ReadEveryTable(SettingStore& store)
{
    for (UINT category = 0; category < kCategories; ++category) {
        INT ids[kMaxIds];
        UINT count = store.CountBlocks(category, ids, kMaxIds);
        for (UINT i = 0; i < count && i < kMaxIds; ++i) {
            if (SettingBlock* block = store.ReadBlock(category, static_cast<INT>(i), kStoreByPosition))
                MemFree(block);
            if (SettingBlock* block = store.ReadBlock(category, ids[i], kStoreById))
                MemFree(block);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    g_view = new DefinitionView(g_printer, g_info);
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    g_storeFile = host::LinuxPathOf(kPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file is all input; what is done with it follows from its size.
    const UINT added = static_cast<UINT>(size % kCategories);
    const UINT removed = static_cast<UINT>((size / kCategories) % kCategories);
    const INT mode = static_cast<INT>((size / 36) % 3);
    WriteFileBytes(g_storeFile, data, size);
    UINT counts[kCategories] = {};
    {
        SettingStore store(g_view, kPath);
        if (!store.IsOpen())
            return 0;
        ReadEveryTable(store);
        if (SettingBlock* block = BuildSettingBlock(g_view, added, 356 + static_cast<UINT>(size % 7))) {
            store.WriteBlock(block, mode);
            MemFree(block);
        }
        store.RemoveBlock(removed, 0, kStoreByPosition);
        for (UINT category = 0; category < kCategories; ++category)
            counts[category] = store.CountBlocks(category, nullptr, 0);
        if (store.Unreadable()) {
            // An unreadable file is kept aside, byte for byte, and a new document takes its place.
            if (!store.Save())
                __builtin_trap();
            const std::string aside = g_storeFile + ".unreadable";
            if (ReadFileBytes(aside) != std::string(reinterpret_cast<const char*>(data), size))
                __builtin_trap();
            std::remove(aside.c_str());
            SettingStore replaced(g_view, kPath);
            if (replaced.Unreadable())
                __builtin_trap();
            return 0;
        }
        if (!store.Save())
            __builtin_trap();   // a store that loaded saves again
    }
    SettingStore again(g_view, kPath);
    if (again.Unreadable())
        __builtin_trap();
    for (UINT category = 0; category < kCategories; ++category)
        if (again.CountBlocks(category, nullptr, 0) != counts[category])
            __builtin_trap();
    ReadEveryTable(again);
    return 0;
}
