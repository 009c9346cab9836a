// The UI library as the loader and GDI take it: its DllMain attached once per load, and the
// fourteen exports of ZBN36WUI.def with their ordinals, nothing more.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"

namespace {

// Two tests load the built library through LoadLibraryW. One takes the expected names and ordinals
// from the module-definition file, checks that list, and looks each name up in the loaded module.
// The other loads and frees the library in two rounds and calls its DrvDocumentEvent export in
// each, to show that it was initialised. The helper here gives the path form the loader takes:
// /a/b.dll becomes Z:\a\b.dll.
std::u16string WindowsPathOf(const std::string& linuxPath)
{
    std::u16string path = u"Z:";
    for (const char c : linuxPath)
        path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
}

struct DefExport {
    std::string name;
    int ordinal;
};

// The EXPORTS lines of a module-definition file: "name @ordinal [PRIVATE]".
std::vector<DefExport> ReadDefExports(const std::string& path)
{
    // A file that cannot be opened yields an empty list, which the caller's count check catches.
    std::ifstream file(path);
    std::vector<DefExport> exports;
    std::string line;
    bool inExports = false;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name, ordinal;
        if (!(words >> name))
            continue;
        if (name == "EXPORTS") {
            inExports = true;
            continue;
        }
        // A line such as "Foo @3 PRIVATE" gives Foo and 3, the third word being ignored. The
        // length test keeps a lone @ away from std::stoi, which throws on an empty string.
        if (inExports && (words >> ordinal) && ordinal.size() > 1 && ordinal[0] == '@')
            exports.push_back({name, std::stoi(ordinal.substr(1))});
    }
    return exports;
}

class UiLibraryLoad : public HostTest {};

}  // namespace

TEST_F(UiLibraryLoad, ExportsAreTheDefinitionFilesWithTheirOrdinals)
{
    const std::vector<DefExport> exports = ReadDefExports(ZBN36_UI_DEF);
    // Has to stop the test on failure, because the entries are indexed directly below.
    ASSERT_EQ(14u, exports.size());
    EXPECT_EQ("ConfigDeviceOptionExp", exports[0].name);
    EXPECT_EQ("NotifyDrvInstToPrinter", exports[1].name);
    for (size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(exports[i].name);
        EXPECT_EQ(static_cast<int>(i) + 1, exports[i].ordinal);
        // The first pair compared is ordinals 3 and 4, at indexes 2 and 3; the first two exports
        // stand outside the alphabetical run.
        if (i > 2) {
            EXPECT_LT(exports[i - 1].name, exports[i].name) << "ordinals 3 to 14 run alphabetically";
        }
    }
    HMODULE module = LoadLibraryW(WindowsPathOf(ZBN36_UI_LIBRARY).c_str());
    ASSERT_NE(nullptr, module) << GetLastError();
    // The loaded module is asked by name only; the ordinals were checked in the definition file.
    for (const DefExport& entry : exports)
        EXPECT_NE(nullptr, GetProcAddress(module, entry.name.c_str())) << entry.name;
    for (const char* inner : {"UiDllMain", "HostDllEntry", "DoDocumentEvent", "RegisterExtensions", "MemAlloc"})
        EXPECT_EQ(nullptr, GetProcAddress(module, inner)) << inner;
    EXPECT_TRUE(FreeLibrary(module));
}

// Attach runs once per load: a second LoadLibraryW only counts, and the library works (its
// document-record list exists) until the last FreeLibrary; a new load attaches again.
TEST_F(UiLibraryLoad, AttachesOncePerLoad)
{
    InstallPackagePrinter(u"ZBN36 Colour Laser", u"Load Printer", false);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Load Printer"), &printer, nullptr));
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);
    ASSERT_NE(nullptr, info);
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer, info, nullptr));
    const std::u16string path = WindowsPathOf(ZBN36_UI_LIBRARY);
    // The second round starts after the library was fully released, so it shows that a fresh load
    // initialises again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HMODULE first = LoadLibraryW(path.c_str());
        ASSERT_NE(nullptr, first) << GetLastError();
        HMODULE second = LoadLibraryW(path.c_str());
        EXPECT_EQ(first, second);
        // Looked up again in each round, since a pointer from the previous load is invalid once
        // the library is gone.
        auto documentEvent = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(first, "DrvDocumentEvent"));
        ASSERT_NE(nullptr, documentEvent);
        DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(u"Load Printer"), holder.devmode, FALSE};
        DEVMODEW* out = nullptr;
        // The output buffer receives a DEVMODE pointer and not the structure, hence the size of a
        // pointer.
        EXPECT_EQ(1, documentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(out), &out));
        EXPECT_NE(nullptr, out) << "the attached library listed a record and handed out its DEVMODE";
        // Only lowers the load count; the library goes with the next call.
        EXPECT_TRUE(FreeLibrary(second));
        EXPECT_TRUE(FreeLibrary(first));
    }
    // Released in the reverse order of acquisition: the holder, the printer info, then the handle.
    holder.Free();
    MemFree(info);
    ClosePrinter(printer);
}
