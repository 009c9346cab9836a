// The setting-database cache reached through a printer handle, as the
// spooler hands it to the driver: one node and one parse per driver name.
#include <gtest/gtest.h>

#include <thread>

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/services/memory.h"
#include "tests/support/driver_fixture.h"

namespace {

// The tests watch the cache from two sides: the global node list shows what was kept, and the
// parse counter shows how often a file was read. Both are needed, because a lookup can return the
// right node and still have parsed the file again.
class DriverCache : public DriverTest {};

// Builds a file list for the given driver name. The texts are inserted without escaping, so they
// must not contain markup characters unless, like the files argument, they are meant as XML.
std::string DataFile(const std::string& driverName, const std::string& files = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FileList><DriverName>" + driverName +
           "</DriverName><ModuleName>M</ModuleName><Destination>D</Destination><Files>" + files +
           "</Files></FileList>\n";
}

// Walks the list without taking a lock, so call it when no other thread can be adding nodes.
int NodeCount()
{
    int count = 0;
    for (DriverData* node = g_driverDataList; node != nullptr; node = node->next)
        ++count;
    return count;
}

}  // namespace

TEST_F(DriverCache, OneNodeAndOneParsePerDriver)
{
    WriteDriverFile(u"LIST.XML", DataFile("ZBN36 Colour Laser"));
    AddDriverAndPrinter(u"LIST.XML");
    DriverData* first = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::u16string(u"ZBN36 Colour Laser"), first->name);
    EXPECT_EQ(std::u16string(u"M"), first->fileList.moduleName);
    EXPECT_EQ(first, GetDriverData(printer_, info_));

    // Without a driver name the spooler's driver information names it.
    PRINTER_INFO_2W nameless = *info_;
    // Just the name is cleared in this copy; the remaining strings are still those of info_. The
    // same node must come back without a second parse.
    nameless.pDriverName = nullptr;
    EXPECT_EQ(first, GetDriverData(printer_, &nameless));
    // The file was written as LIST.XML, so the counter matches names without regard to case.
    EXPECT_EQ(1, host::XmlParseCount(u"list.xml"));
    EXPECT_EQ(1, NodeCount());
    // Without printer information there is no result, even though the handle could name the
    // driver.
    EXPECT_EQ(nullptr, GetDriverData(printer_, nullptr));
}

TEST_F(DriverCache, TwoThreadsOnFirstUseParseOnce)
{
    WriteDriverFile(u"LIST.XML", DataFile("ZBN36 Colour Laser"));
    AddDriverAndPrinter(u"LIST.XML");
    // Each thread writes its own element, and both are joined before the reads, so the test itself
    // adds no data race.
    DriverData* seen[2] = {};
    std::thread one([&] { seen[0] = GetDriverData(printer_, info_); });
    std::thread two([&] { seen[1] = GetDriverData(printer_, info_); });
    one.join();
    two.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(1, host::XmlParseCount(u"LIST.XML"));
}

TEST_F(DriverCache, DataFilesThatGiveNoNode)
{
    struct Case { const char* name; std::string content; bool write; };
    // The truncated case keeps 60 characters: 39 for the declaration and its line break, 10 for
    // the FileList tag and 11 of the 12 in the DriverName tag. The text therefore breaks off
    // inside a tag.
    const Case cases[] = {
        {"missing file", "", false},
        {"no FileList element", "<?xml version=\"1.0\"?><Files><File kind=\"4\">a.xml</File></Files>", true},
        {"truncated", DataFile("ZBN36 Colour Laser").substr(0, 60), true},
        {"not XML", "\x01\x02garbage", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture by hand so that no driver or cached node carries over between
        // cases. The calls stay paired, because the framework's own TearDown ends the last round.
        TearDown();
        SetUp();
        if (c.write)
            WriteDriverFile(u"LIST.XML", c.content);
        AddDriverAndPrinter(u"LIST.XML");
        EXPECT_EQ(nullptr, GetDriverData(printer_, info_));
        // A failed read must not leave a half-filled node in the list, where later lookups would
        // find it.
        EXPECT_EQ(0, NodeCount());
        DriverFileTable table(printer_, info_);
        EXPECT_EQ(nullptr, table.FindFile(4));
    }
}

TEST_F(DriverCache, OverlongDataFilePathIsCutAndFails)
{
    // 304 characters with the extension, so the name alone exceeds the 260 of MAX_PATH before the
    // folder is added.
    std::u16string longName(300, u'a');
    longName += u".xml";
    host::DriverSetup driver;
    driver.name = kDriverName;
    driver.dataFile = driverFolder_ + longName;
    host::AddPrinterDriver(driver);
    host::PrinterSetup printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    host::AddPrinter(printer);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, nullptr));
    PRINTER_INFO_2W info{};
    info.pDriverName = const_cast<LPWSTR>(kDriverName);
    EXPECT_EQ(nullptr, GetDriverData(printer_, &info));
}

TEST_F(DriverCache, ForeignDriverNameIsParsedOnce)
{
    // A package whose data file names another driver: found again by the looked-up name.
    WriteDriverFile(u"LIST.XML", DataFile("Another Driver"));
    AddDriverAndPrinter(u"LIST.XML");
    DriverData* node = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, node);
    // The node carries the name from the data file, not the one the printer was looked up by.
    EXPECT_EQ(std::u16string(u"Another Driver"), node->name);
    // If nodes were matched by their own name alone, each of these calls would miss, parse again
    // and add another node.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(node, GetDriverData(printer_, info_));
    EXPECT_EQ(1, host::XmlParseCount(u"LIST.XML"));
    EXPECT_EQ(1, NodeCount());
}

TEST_F(DriverCache, ComAlreadyInAnotherApartment)
{
    WriteDriverFile(u"LIST.XML", DataFile("ZBN36 Colour Laser"));
    AddDriverAndPrinter(u"LIST.XML");
    // Makes COM initialisation report that the thread already uses another apartment model. COM
    // still works then, but the failed call must not be paired with CoUninitialize.
    host::ForceComChangedMode(true);
    EXPECT_NE(nullptr, GetDriverData(printer_, info_));
    EXPECT_EQ(0, host::UnbalancedCoUninitializeCount());
    // The switch is global to the host, so it is reset for the tests that follow.
    host::ForceComChangedMode(false);
}

TEST_F(DriverCache, AFileListKeepsItsFirst64Files)
{
    std::string files;
    // Kinds run from 100 to 169. The first 64 entries end at kind 163, file f63.dat, and kind 164
    // is the first one dropped.
    for (int i = 0; i < 70; ++i)
        files += "<File kind=\"" + std::to_string(100 + i) + "\" location=\"3\">f" + std::to_string(i) + ".dat</File>";
    WriteDriverFile(u"LIST.XML", DataFile("ZBN36 Colour Laser", files));
    AddDriverAndPrinter(u"LIST.XML");
    DriverData* node = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(64u, node->fileList.fileCount);
    DriverFileTable table(printer_, info_);
    ASSERT_NE(nullptr, table.FindFile(163));
    EXPECT_EQ(std::u16string(u"C:\\Windows\\f63.dat"), table.FindFile(163));
    EXPECT_EQ(nullptr, table.FindFile(164));
}
