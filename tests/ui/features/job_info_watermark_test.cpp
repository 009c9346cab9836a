// The job-information watermark: its density pattern and job-information text as tables, and
// its hook with the plug-in and helper stand-ins: the JOBINFOWMK parameter, the paused job and
// its parameter file, the helper's resume (or the hook's own when the helper does not take the
// job), the protection block and the escapes of the first page.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/devmode/watermark_params.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "tests/plugins/protection_standin.h"
#include "tests/support/escape_recording_fixture.h"
#include "ui/entry/context_slots.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_info_plugin.h"
#include "ui/features/job_info_watermark.h"

namespace fs = std::filesystem;

namespace {

// The escape enumeration is scoped, so the recorded DWORD codes can be compared with it only after
// this cast.
constexpr DWORD Code(PrivateEscape escape)
{
    return static_cast<DWORD>(escape);
}

TEST(JobInfoWatermarkPattern, DensityCountsClearTheDitherCells)
{
    struct Row {
        SHORT count;
        WORD rows[8];
    };
    // A pattern starts as eight rows of 0xFF and each counted cell clears one bit. Count 1 clears
    // the top bit of row 0 and gives 0x7F; count 32 leaves four bits set in each row, the
    // 0x55/0xAA checkerboard; 64 leaves nothing. Counts outside 0 to 64, here -1 and 65, give the
    // same empty pattern as 64.
    const Row rows[] = {
        {0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {64, {0, 0, 0, 0, 0, 0, 0, 0}},
        {32, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
        {1, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {-1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {65, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        WORD made[8];
        // The fill puts 0xCC into both bytes of each WORD, so a row left unwritten, or one whose
        // high byte is not cleared (0xCCFF instead of 0x00FF), fails the comparison.
        std::memset(made, 0xCC, sizeof(made));
        MakeDensityPattern(row.count, made);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(row.rows[i], made[i]) << "row " << i;
    }
}

TEST(JobInfoWatermarkText, ItemsInOrderWithoutATrailingSpace)
{
    JOB_INFO_1W job{};
    job.pUserName = const_cast<LPWSTR>(u"alice");
    job.pDocument = const_cast<LPWSTR>(u"Report");
    // SYSTEMTIME takes the day of the week third, so 6 is Saturday and 19 is the day. The
    // single-digit hour, minute and second show that the text pads them to two digits.
    job.Submitted = SYSTEMTIME{2026, 12, 6, 19, 8, 5, 9, 0};
    struct Row {
        WORD items;
        UINT chars;
        const char16_t* text;
    };
    // The bits choose user name (1), document (2), date (4) and time (8), so 0x5 gives name and
    // date. The room counts the closing NUL: with 9, "alice Report" is cut to the eight characters
    // "alice Re", and with 1 just the NUL fits.
    const Row rows[] = {
        {0x5, 64, u"alice 2026/12/19"},
        {0xF, 64, u"alice Report 2026/12/19 08:05:09"},
        {0x8, 64, u"08:05:09"},
        {0x2, 64, u"Report"},
        {0x0, 64, u""},
        {0x30, 64, u""},           // only the low four bits choose
        {0x1, 6, u"alice"},        // cut to its room, then the space goes
        {0x3, 9, u"alice Re"},
        {0x1, 1, u""},
    };
    for (const Row& row : rows) {
        // The trace packs both inputs into one number: items 0x3 with room 9 shows as 3009.
        SCOPED_TRACE(row.items * 1000 + row.chars);
        // The 80 '#' exceed the largest room of 64. A result without its NUL would run on into
        // them and fail the comparison.
        std::u16string out(80, u'#');
        FormatJobInfoText(&job, row.items, out.data(), row.chars);
        EXPECT_EQ(std::u16string(row.text), std::u16string(out.c_str()));
    }
}

// Runs the hook against a real print job and a loaded plug-in library. Tests set the plug-in's
// answers and the settings first, then start a job if they need one, then send document events;
// the outcome is read from the spooler's job, the temporary folder, the recorded escapes and the
// document slot.
class JobInfoWatermarkHookTest : public EscapeRecordingTest {
protected:
    void SetUp() override
    {
        EscapeRecordingTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The wait is a global that one test sets to 0. It is put back here and in TearDown so
        // that no test inherits it.
        g_helperAnswerMilliseconds = 10000;
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/protection_standin.so", driverFolder_ + u"ZBN36WMK.DLL");
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", u"JobInfoWMK", u"ZBN36WMK.DLL",
                                               (driverFolder_ + u"ZBN36.INI").c_str()));
        // This reference is the test's own. It gives access to the library's control functions and
        // keeps the module, with the values set in it, loaded even if other code loads and frees
        // it meanwhile.
        plugin_ = LoadLibraryW((driverFolder_ + u"ZBN36WMK.DLL").c_str());
        ASSERT_NE(nullptr, plugin_);
        reinterpret_cast<protection_standin::ResetProc>(GetProcAddress(plugin_, "ProtectionStandInReset"))();
        supported_ = {Code(PrivateEscape::SetJobInfoWatermarkText), Code(PrivateEscape::SetWatermarkParams)};
        record_.definitions = holder_.view;
        // The slot must exist before the first event: the first-page test finds the accepted
        // protection block in it. FreeSlotValue is registered as the way to free that block.
        ASSERT_EQ(kSlotAdded, AddDocumentSlot(&state_, DocumentSlotId::JobInfoWatermark, FreeSlotValue));
    }

    void TearDown() override
    {
        // Slot values go first, while the libraries are still loaded, and the base fixture is torn
        // down last, in the reverse of SetUp.
        ReleaseContextSlots(&record_.slots);
        if (record_.jobInfo != nullptr)
            MemFree(record_.jobInfo);
        // Zero means no job is open. A test that ends its own job has to reset job_, or the
        // document would be ended twice.
        if (job_ != 0)
            EndDocPrinter(printer_);
        if (helper_ != nullptr)
            FreeLibrary(helper_);
        if (plugin_ != nullptr)
            FreeLibrary(plugin_);
        g_helperAnswerMilliseconds = 10000;
        EscapeRecordingTest::TearDown();
    }

    void PlugInSet(const char* name, int value)
    {
        reinterpret_cast<protection_standin::SetProc>(GetProcAddress(plugin_, "ProtectionStandInSet"))(name, value);
    }
    std::string PlugInCalls()
    {
        return reinterpret_cast<protection_standin::CallsProc>(GetProcAddress(plugin_, "ProtectionStandInCalls"))();
    }

    // The helper is a shared object placed under the program's name. Loading it here as well lets
    // a test call its control functions; the handle is freed in TearDown.
    void InstallHelper(const char* module)
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + module + ".so", driverFolder_ + u"ZXPRE.EXE");
        WriteDriverFile(u"ZXPRE.DLL", "library");
        helper_ = LoadLibraryW((driverFolder_ + u"ZXPRE.EXE").c_str());
        ASSERT_NE(nullptr, helper_);
    }

    void StartJob(const char16_t* datatype)
    {
        WCHAR name[] = u"Quarterly";
        DOC_INFO_1W doc{name, nullptr, const_cast<char16_t*>(datatype)};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(0u, job_);
        record_.jobId = job_;
        // The job information is a copy taken before the hook runs, so later changes to the
        // spooler's job do not show in it. The test owns the block and frees it with MemFree.
        record_.jobInfo = ReadJobInfo2(printer_, job_);
        ASSERT_NE(nullptr, record_.jobInfo);
    }

    INT Event(INT event, ULONG cbIn = 0, PVOID pvIn = nullptr)
    {
        // The event is given twice, in the state and as an argument, and the two must agree.
        state_.event = event;
        return JobInfoWatermarkDocHook(printer_, info_, dc_, event, &state_, cbIn, pvIn, 0, nullptr);
    }
    INT StartDocPost()
    {
        // For this event the input is a pointer to the job identifier, so a local copy is enough
        // for the duration of the call.
        DWORD id = job_;
        return Event(DOCUMENTEVENT_STARTDOCPOST, sizeof(id), &id);
    }

    JOB_INFO_2W Job(std::vector<BYTE>* buffer)
    {
        // The strings of the returned structure point into this buffer, so the caller must keep
        // the buffer alive and unchanged while it reads them.
        buffer->assign(8192, 0);
        DWORD needed = 0;
        EXPECT_TRUE(GetJobW(printer_, job_, 2, buffer->data(), 8192, &needed));
        return *reinterpret_cast<const JOB_INFO_2W*>(buffer->data());
    }
    std::u16string Parameters()
    {
        std::vector<BYTE> buffer;
        const JOB_INFO_2W job = Job(&buffer);
        return job.pParameters != nullptr ? std::u16string(job.pParameters) : u"<none>";
    }
    bool Paused()
    {
        std::vector<BYTE> buffer;
        return (Job(&buffer).Status & JOB_STATUS_PAUSED) != 0;
    }

    // The files of the temporary folder with this ending.
    std::vector<fs::path> TempFiles(const std::string& ending)
    {
        WCHAR folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(host::LinuxPathOf(folder))) {
            const std::string name = entry.path().filename().string();
            // The size test comes first because the subtraction is unsigned and would wrap for a
            // name shorter than the ending. Only the end is compared, so ".TMP" does not find
            // "pre1.TMP.seen".
            if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(entry.path());
        }
        return found;
    }

    HMODULE plugin_ = nullptr;
    HMODULE helper_ = nullptr;
    DWORD job_ = 0;
};

TEST_F(JobInfoWatermarkHookTest, JobsAreMarkedUnlessRaw)
{
    struct Row {
        const char16_t* datatype;
        int protect;
        const char16_t* parameters;
    };
    const Row rows[] = {
        {u"NT EMF 1.008", 1, u"JOBINFOWMK=1;"},
        {u"NT EMF 1.008", 0, u"JOBINFOWMK=0;"},
        {u"RAW", 1, u"<none>"},
    };
    for (const Row& row : rows) {
        // The trace number tells the rows apart: 'N' is 78 and 'R' is 82, giving 781, 780 and 821.
        SCOPED_TRACE(static_cast<int>(row.datatype[0]) * 10 + row.protect);
        PlugInSet("Protect", row.protect);
        StartJob(row.datatype);
        EXPECT_EQ(1, StartDocPost());
        const std::u16string parameters = Parameters();
        EXPECT_EQ(std::u16string(row.parameters), parameters.empty() ? u"<none>" : parameters);
        EXPECT_EQ(nullptr, record_.jobInfo->pParameters);   // the record never keeps the new text
        // Job and record are released inside the loop because StartJob overwrites both; clearing
        // them keeps TearDown from releasing them again.
        EndDocPrinter(printer_);
        job_ = 0;
        MemFree(record_.jobInfo);
        record_.jobInfo = nullptr;
    }
}

TEST_F(JobInfoWatermarkHookTest, TheHelperReadsItsFileAndResumesTheJob)
{
    InstallHelper("helper_program_standin");
    Set(SettingId::HelperProgram, 1);
    Set(SettingId::LayoutKind, 1);
    Set(SettingId::BookletDouble, 1);
    StartJob(u"NT EMF 1.008");
    EXPECT_EQ(1, StartDocPost());
    EXPECT_FALSE(Paused());
    const std::vector<fs::path> seen = TempFiles(".TMP.seen");
    ASSERT_EQ(1u, seen.size());
    // rfind with start 0 can match only at the beginning, so 0 means that the name starts with
    // "pre".
    EXPECT_EQ(0, seen[0].filename().string().rfind("pre", 0));
    // stem() drops just the last ending: "pre1.TMP.seen" becomes "pre1.TMP", the name of the file
    // written for the helper.
    EXPECT_FALSE(fs::exists(seen[0].parent_path() / seen[0].stem()));   // the helper took it away
    std::ifstream in(seen[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is asserted first because the reads below use fixed offsets into these bytes.
    ASSERT_EQ(kZxpreParameterBytes, bytes.size());
    // The file opens with the 220 bytes of the public DEVMODEW, unchanged; the values after it
    // start at offset 220.
    EXPECT_EQ(0, std::memcmp(bytes.data(), holder_.devmode, 220));
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + 220, 4);
    EXPECT_EQ(1u, value);   // booklet
    std::memcpy(&value, bytes.data() + 256, 4);
    EXPECT_EQ(0x20u, value);
    std::memcpy(&value, bytes.data() + kZxpreJobIdOffset, 4);
    EXPECT_EQ(job_, value);
    std::u16string library(reinterpret_cast<const char16_t*>(bytes.data() + kZxpreLibraryNameOffset));
    EXPECT_EQ(u"ZXPRE.DLL", library);
}

TEST_F(JobInfoWatermarkHookTest, AJobTheHelperDoesNotTakeIsResumedAndItsFileRemoved)
{
    InstallHelper("helper_program_standin_silent");
    Set(SettingId::HelperProgram, 1);
    StartJob(u"NT EMF 1.008");
    g_helperAnswerMilliseconds = 0;   // the helper is still running when the wait ends
    EXPECT_EQ(1, StartDocPost());
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(TempFiles(".TMP").empty());
    // The helper is let go and waited for before the test ends, because TearDown unloads its
    // library and code still running there would lose its pages.
    reinterpret_cast<protection_standin::ReleaseProc>(GetProcAddress(helper_, "HelperStandInRelease"))();
    auto running = reinterpret_cast<protection_standin::RunningProc>(GetProcAddress(helper_, "HelperStandInRunning"));
    while (running() != 0)
        std::this_thread::yield();
}

TEST_F(JobInfoWatermarkHookTest, NoTemporaryFileStartsNoHelper)
{
    InstallHelper("helper_program_standin");
    Set(SettingId::HelperProgram, 1);
    StartJob(u"NT EMF 1.008");
    // The failure is injected after the job has started, so it meets the hook's own request for a
    // file. The job must still not stay paused.
    host::InjectFailure("GetTempFileNameW");
    EXPECT_EQ(1, StartDocPost());
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(TempFiles(".seen").empty());
}

TEST_F(JobInfoWatermarkHookTest, ATestAccountStillGetsTheHelper)
{
    InstallHelper("helper_program_standin");
    Set(SettingId::HelperProgram, 1);
    // The account name is set before the job starts, so both the job and the hook run under it.
    // The result has to match that of an ordinary account.
    host::SetUserNameForTest(u"WDKLclStdUsr");
    StartJob(u"NT EMF 1.008");
    EXPECT_EQ(1, StartDocPost());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(1u, TempFiles(".TMP.seen").size());
}

TEST_F(JobInfoWatermarkHookTest, WithoutTheSettingNoHelperRuns)
{
    // The helper is installed here too, so the missing files come from the setting and not from a
    // missing program.
    InstallHelper("helper_program_standin");
    StartJob(u"NT EMF 1.008");
    EXPECT_EQ(1, StartDocPost());
    EXPECT_TRUE(TempFiles(".seen").empty());
    EXPECT_TRUE(TempFiles(".TMP").empty());
}

TEST_F(JobInfoWatermarkHookTest, FirstPageTakesTheBlockAndTellsTheRenderingLibrary)
{
    struct Row {
        const char* name;
        const char* setting;
        int value;
        bool block;
    };
    const Row rows[] = {
        {"whole block", nullptr, 0, true},
        {"block shorter than its members", "BlockBytes", 39, false},
        {"text outside the block", "TextOutside", 1, false},
        {"plug-in fails", "Result", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reinterpret_cast<protection_standin::ResetProc>(GetProcAddress(plugin_, "ProtectionStandInReset"))();
        if (row.setting != nullptr)
            PlugInSet(row.setting, row.value);
        sent_.clear();
        // With the page count back at 0, each row's STARTPAGE counts as the job's first page
        // again.
        record_.jobPages = 0;
        EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
        const auto* info =
            reinterpret_cast<const ProtectionInfo*>(GetDocumentSlot(&state_, DocumentSlotId::JobInfoWatermark));
        // The slot is shared by all rows. The first row leaves a block in it, so the null expected
        // afterwards also shows that a refused block does not leave the earlier one behind.
        ASSERT_EQ(row.block, info != nullptr);
        if (info != nullptr) {
            EXPECT_EQ(0u, std::u16string(info->text).rfind(protection_standin::kText, 0));
        }
        // The escape goes out in both cases, as a four-byte 1 or 0, so the rendering library also
        // learns that there is no text.
        const DWORD hasText = row.block ? 1 : 0;
        ASSERT_EQ(1u, sent_.size());
        EXPECT_EQ((SentEscape{Code(PrivateEscape::SetJobInfoWatermarkText),
                              std::string(reinterpret_cast<const char*>(&hasText), 4)}),
                  sent_[0]);
        // No job: the job information is made up here, so the JOB_INFO_1W call asks.
        EXPECT_NE(std::string::npos, PlugInCalls().find("GetProtecInfo2W Office Colour")) << PlugInCalls();
    }
}

TEST_F(JobInfoWatermarkHookTest, JobInformationBecomesTheWatermarkText)
{
    PlugInSet("Result", 0);   // no protection text of the plug-in's own
    Set(SettingId::WatermarkOn, 1);
    Set(SettingId::JobInfoItems, 0x3);
    StartJob(u"RAW");
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
    // The order matters: first the flag for the protection text, then the watermark parameters
    // that carry the job information.
    ASSERT_EQ(2u, sent_.size());
    EXPECT_EQ(Code(PrivateEscape::SetWatermarkParams), sent_[1].escape);
    ASSERT_EQ(sizeof(WatermarkParams), sent_[1].bytes.size());
    WatermarkParams params{};
    std::memcpy(&params, sent_[1].bytes.data(), sizeof(params));
    WCHAR user[64] = {};
    DWORD size = 64;
    GetUserNameW(user, &size);
    // Items 0x3 are user name and document, joined by one space; "Quarterly" is the document name
    // given in StartJob.
    EXPECT_EQ(std::u16string(user) + u" Quarterly", std::u16string(params.text));
}

TEST_F(JobInfoWatermarkHookTest, AFeatureOffMarksTheDocumentName)
{
    PlugInSet("On", 0);
    WCHAR name[] = u"Minutes";
    DOCINFOW doc{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    // For STARTDOC the input is the address of a pointer to the DOCINFOW, hence the extra
    // variable. The hook changes the name through it.
    DOCINFOW* given = &doc;
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOC, sizeof(given), &given));
    EXPECT_EQ(u"WMオフ/Minutes", std::u16string(doc.lpszDocName));

    std::u16string longName(260, u'x');
    doc.lpszDocName = longName.data();
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOC, sizeof(given), &given));
    // The mark has five characters, so 260 more would make 265. The name is cut to 259, which with
    // its NUL fills 260.
    EXPECT_EQ(259u, std::u16string(doc.lpszDocName).size());
}

}  // namespace
