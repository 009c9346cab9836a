// The setting database across uses: files read once per node until one of them
// changes (then a new node reads them again and the old one stays readable), and
// first reads that run out of memory, which keep nothing and are tried again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/conflict_checker.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/paper/paper_info.h"
#include "tests/support/driver_fixture.h"

namespace {

constexpr const char16_t* kPackageFiles[] = {u"ZBN36.XML",   u"ZBN36FD.XML", u"ZBN36CD.XML",
                                             u"ZBN36GI.XML", u"ZBN36PS.XML", u"ZBN36EC.XML"};

class NodeRefresh : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
    }

    // Every reader of the package once: definitions, papers, value texts, page lists, rules.
    void UseEveryFile()
    {
        DefinitionView definitions(printer_, info_);
        EXPECT_GT(definitions.Count(), 200);
        PaperInfo papers(printer_, info_);
        EXPECT_GT(papers.StandardCount(), 0u);
        ConstantView constants(printer_, info_, nullptr, nullptr, 0);
        EXPECT_TRUE(constants.Complete());
        EXPECT_GT(GetPreferencePages(printer_, info_, nullptr), 0u);
        ConflictChecker checker(printer_, info_);
        ASSERT_NE(nullptr, checker.node);
        EXPECT_NE(nullptr, checker.node->conditions);
    }

    void ExpectReads(int times)
    {
        for (const char16_t* file : kPackageFiles)
            EXPECT_EQ(times, host::XmlParseCount(file)) << std::string(file, file + std::char_traits<char16_t>::length(file));
    }

    std::filesystem::path LinuxFile(const char16_t* name) const { return host::LinuxPathOf(driverFolder_ + name); }
};

}  // namespace

TEST_F(NodeRefresh, FilesAreReadAgainOnlyAfterTheyChanged)
{
    UseEveryFile();
    ExpectReads(1);
    DriverData* node = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, node);
    host::ResetXmlParseCounts();
    EXPECT_EQ(node, RefreshDriverData(printer_, info_));
    UseEveryFile();
    ExpectReads(0);

    struct Change {
        const char16_t* file;
        int seconds;       // the last-write time moves by this much
        bool grow;         // a byte more, the time put back as it was
    };
    const Change changes[] = {
        {u"ZBN36.XML", 5, false},   {u"ZBN36FD.XML", 5, false}, {u"ZBN36FD.XML", 0, true},
        {u"ZBN36CD.XML", 5, false}, {u"ZBN36GI.XML", 5, false}, {u"ZBN36PS.XML", 5, false},
        {u"ZBN36EC.XML", 5, false},
    };
    for (const Change& change : changes) {
        const std::filesystem::path file = OwnDriverFile(change.file);
        SCOPED_TRACE(file.filename().string() + (change.grow ? " grown" : " touched"));
        const auto written = std::filesystem::last_write_time(file);
        if (change.grow)
            std::ofstream(file, std::ios::app) << "\n";
        std::filesystem::last_write_time(file, written + std::chrono::seconds(change.seconds));
        host::ResetXmlParseCounts();

        DriverData* fresh = RefreshDriverData(printer_, info_);
        ASSERT_NE(nullptr, fresh);
        EXPECT_NE(node, fresh);
        // The retired node stays whole for whoever still points into it.
        EXPECT_TRUE(node->retired);
        ASSERT_GT(node->functionCount, 200);
        EXPECT_NE(0, node->functions[node->functionCount - 1].id);
        UseEveryFile();
        ExpectReads(1);
        EXPECT_EQ(fresh, GetDriverData(printer_, info_));
        EXPECT_EQ(fresh, RefreshDriverData(printer_, info_));
        UseEveryFile();
        ExpectReads(1);
        node = fresh;
    }
}

// Only the files a node has read are compared: one it never read may change freely,
// and a definition file that appears where there was none counts as a change.
TEST_F(NodeRefresh, OnlyFilesTheNodeReadAreCompared)
{
    DefinitionView definitions(printer_, info_);
    DriverData* node = definitions.Node();
    ASSERT_NE(nullptr, node);
    const std::filesystem::path rules = OwnDriverFile(u"ZBN36EC.XML");
    std::filesystem::last_write_time(rules, std::filesystem::last_write_time(rules) + std::chrono::seconds(9));
    EXPECT_EQ(node, RefreshDriverData(printer_, info_));

    const std::filesystem::path papers = LinuxFile(u"ZBN36PS.XML");
    const std::filesystem::path aside = papers.string() + ".aside";
    std::filesystem::rename(papers, aside);
    PaperInfo none(printer_, info_);
    EXPECT_EQ(0u, none.StandardCount());
    EXPECT_TRUE(none.Complete());   // an absent file is a result, not a failure
    EXPECT_EQ(node, RefreshDriverData(printer_, info_));
    std::filesystem::rename(aside, papers);
    DriverData* fresh = RefreshDriverData(printer_, info_);
    EXPECT_NE(node, fresh);
    PaperInfo found(printer_, info_);
    EXPECT_GT(found.StandardCount(), 0u);
}

// The driver added again with another data file: the node built from the old one is retired.
TEST_F(NodeRefresh, ADriverNamingAnotherDataFileGetsANewNode)
{
    DriverData* node = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, node);
    std::filesystem::copy_file(LinuxFile(u"ZBN36.XML"), host::LinuxPathOf(driverFolder_ + u"ZBN36B.XML"));
    host::DriverSetup driver;
    driver.name = kDriverName;
    driver.driverPath = driverFolder_ + u"ZBN36WRM.DLL";
    driver.dataFile = driverFolder_ + u"zbn36.xml";   // the same file in another case is no change
    driver.configFile = driverFolder_ + u"ZBN36WUI.DLL";
    host::AddPrinterDriver(driver);
    EXPECT_EQ(node, RefreshDriverData(printer_, info_));
    driver.dataFile = driverFolder_ + u"ZBN36B.XML";
    host::AddPrinterDriver(driver);
    host::ResetXmlParseCounts();
    DriverData* fresh = RefreshDriverData(printer_, info_);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(node, fresh);
    EXPECT_EQ(1, host::XmlParseCount(u"ZBN36B.XML"));
    EXPECT_EQ(fresh, RefreshDriverData(printer_, info_));
}

namespace {

// What a view read, as numbers: equal summaries, equal databases.
using Summary = std::vector<long long>;

Summary DefinitionsSummary(DefinitionView& view)
{
    Summary s;
    DriverData* node = view.Node();
    if (node == nullptr)
        return s;
    s = {node->functionCount, node->supportCount, node->resourceCount, node->fixedSetCount};
    for (INT i = 0; i < node->functionCount; ++i) {
        const FunctionData& f = node->functions[i];
        s.insert(s.end(), {f.id, f.type, f.dataClass, f.dataSize, f.listCount, f.upper, f.lower});
        if (f.type != static_cast<UINT>(SettingType::String) && f.type != static_cast<UINT>(SettingType::Binary))
            s.push_back(f.defaultValue.number);
        for (UINT j = 0; f.list != nullptr && j < f.listCount; ++j)
            s.push_back(f.list[j]);
    }
    for (INT i = 0; i < node->supportCount; ++i)
        s.insert(s.end(), {node->supports[i].id, node->supports[i].valueCount});
    for (INT i = 0; i < node->resourceCount; ++i)
        s.insert(s.end(), {node->resources[i].id, node->resources[i].settingCount, node->resources[i].optionCount});
    for (INT i = 0; i < node->fixedSetCount; ++i)
        s.insert(s.end(), {node->fixedSets[i].id, node->fixedSets[i].recordCount});
    return s;
}

struct FaultedRead {
    const char* name;
    std::function<void(HANDLE, PRINTER_INFO_2W*)> prepare;   // run before the fault is armed
    // Uses the database; gives the view's Complete() and fills the summary.
    std::function<bool(HANDLE, PRINTER_INFO_2W*, Summary*)> use;
};

}  // namespace

// A failed allocation at any point of a first read: the reader keeps nothing, the
// view says so, and the next use reads the whole file; a view that says it is
// complete has the same database as a read without the fault.
TEST_F(NodeRefresh, AReadThatRunsOutOfMemoryKeepsNothingAndIsTriedAgain)
{
    const auto noPreparation = [](HANDLE, PRINTER_INFO_2W*) {};
    const auto node = [](HANDLE printer, PRINTER_INFO_2W* info) { ASSERT_NE(nullptr, GetDriverData(printer, info)); };
    const FaultedRead reads[] = {
        {"data file and definitions", noPreparation,
         [](HANDLE printer, PRINTER_INFO_2W* info, Summary* summary) {
             DefinitionView view(printer, info);
             *summary = DefinitionsSummary(view);
             return view.Complete() != FALSE;
         }},
        {"papers",
         [](HANDLE printer, PRINTER_INFO_2W* info) { DefinitionView warm(printer, info); },
         [](HANDLE printer, PRINTER_INFO_2W* info, Summary* summary) {
             PaperInfo papers(printer, info);
             summary->assign({papers.StandardCount()});
             for (UINT i = 0; i < papers.StandardCount(); ++i) {
                 const Paper* paper = papers.GetByIndex(i);
                 summary->insert(summary->end(), {paper->dmPaperId, paper->width, paper->length});
             }
             return papers.Complete() != FALSE;
         }},
        {"value texts", node,
         [](HANDLE printer, PRINTER_INFO_2W* info, Summary* summary) {
             ConstantView view(printer, info, nullptr, nullptr, 0);
             DriverData* data = GetDriverData(printer, info);
             summary->assign({data->constantSetCount});
             for (INT i = 0; i < data->constantSetCount; ++i)
                 summary->insert(summary->end(), {data->constantSets[i].id, data->constantSets[i].count});
             return view.Complete() != FALSE;
         }},
        {"conflict rules", node,
         [](HANDLE printer, PRINTER_INFO_2W* info, Summary* summary) {
             ConflictChecker checker(printer, info);
             const ConditionEvaluator* rules = checker.node != nullptr ? checker.node->conditions : nullptr;
             if (rules != nullptr)
                 summary->assign({rules->conflicts.count, rules->conditions.count, rules->expressions.count,
                                  rules->sizeSupports.count, rules->typeSupports.count});
             return checker.Complete() != FALSE;
         }},
    };
    for (const FaultedRead& read : reads) {
        SCOPED_TRACE(read.name);
        FreeAllDriverData();
        read.prepare(printer_, info_);
        Summary reference;
        ASSERT_TRUE(read.use(printer_, info_, &reference));
        ASSERT_FALSE(reference.empty());
        int failed = 0;
        for (int nth = 1; nth < 2000; ++nth) {
            SCOPED_TRACE(nth);
            FreeAllDriverData();
            read.prepare(printer_, info_);
            host::InjectFailure("GlobalAlloc", nth);
            Summary summary;
            const bool complete = read.use(printer_, info_, &summary);
            HGLOBAL probe = GlobalAlloc(GMEM_FIXED, 1);   // NULL: the failure was still to come
            host::ClearFaults();
            if (probe != nullptr)
                GlobalFree(probe);
            if (complete) {
                EXPECT_EQ(reference, summary);
            } else {
                ++failed;
                Summary again;
                EXPECT_TRUE(read.use(printer_, info_, &again));
                EXPECT_EQ(reference, again);
            }
            if (probe == nullptr)
                break;
        }
        EXPECT_GT(failed, 0);
    }
}
