// The job-information hooks on a printer DC whose escapes the test answers, with the
// job-information and user-authentication plug-in stand-ins installed beside the library.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/services/private_escapes.h"
#include "tests/plugins/job_info_standin.h"
#include "tests/support/escape_recording_fixture.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/job_info_commands.h"

namespace {

namespace standin = job_info_standin;

constexpr DWORD kAccess = static_cast<DWORD>(PrivateEscape::AccessControlCommand);
constexpr DWORD kJobInfo = static_cast<DWORD>(PrivateEscape::JobInfoCommand);

class JobInfoHooksTest : public EscapeRecordingTest {
protected:
    void SetUp() override
    {
        EscapeRecordingTest::SetUp();
        if (HasFatalFailure())
            return;
        supported_ = {kAccess, kJobInfo};
        state_.result = DOCUMENTEVENT_SUCCESS;
    }

    void TearDown() override
    {
        ClearSlots();
        if (plugin_ != nullptr)
            FreeLibrary(plugin_);
        EscapeRecordingTest::TearDown();
    }

    // The head is the owner's to discard after the release.
    void ClearSlots()
    {
        ReleaseContextSlots(&record_.slots);
        // Leaves the record with an empty list, so that the next Event starts as it would on a new
        // DC.
        record_.slots = nullptr;
    }

    void NameInIni(const char16_t* key, const std::u16string& value)
    {
        // The ASSERT leaves only this helper, not the calling test. The entry stays in the INI
        // until it is written again, also across the cases of a loop.
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", key, value.c_str(), (driverFolder_ + u"ZBN36.INI").c_str()));
    }

    // The stand-in (a build-tree file name) as the INI's job-information plug-in; the test
    // keeps a reference of its own so that the call log outlives the hook's load.
    void InstallJobInfoPlugin(const char* file = "job_info_standin.so")
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + file, driverFolder_ + u"ZBN36JI.DLL");
        NameInIni(u"JobInfoDll", u"ZBN36JI.DLL");
        plugin_ = LoadLibraryW((driverFolder_ + u"ZBN36JI.DLL").c_str());
        ASSERT_NE(nullptr, plugin_);
        calls_ = reinterpret_cast<standin::CallsProc>(GetProcAddress(plugin_, "JobInfoStandInCalls"));
        set_ = reinterpret_cast<standin::SetProc>(GetProcAddress(plugin_, "JobInfoStandInSet"));
        ASSERT_NE(nullptr, calls_);
        ASSERT_NE(nullptr, set_);
        // Drops the calls logged so far, so a search in Calls finds just those made from here on.
        reinterpret_cast<standin::ResetProc>(GetProcAddress(plugin_, "JobInfoStandInReset"))();
    }

    // Only places the file and names it in the INI. The hooks take that as the sign that user
    // authentication is installed, and the test below checks that they do not load it.
    void InstallUserAuthPlugin()
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/user_auth_standin.so", driverFolder_ + u"ZBN36UA.DLL");
        NameInIni(u"UA_DLL", u"ZBN36UA.DLL");
    }

    // Runs both hooks on the same state, the application name first. Each must return 1 whatever
    // the plug-in does, so a failure of the plug-in shows in sent_ and the slots and not in the
    // result.
    INT Event(INT event, ULONG cbIn = 0, PVOID pvIn = nullptr)
    {
        state_.event = event;
        const INT a = ApplicationNameDocHook(printer_, info_, dc_, event, &state_, cbIn, pvIn, 0, nullptr);
        const INT b = JobInfoCommandDocHook(printer_, info_, dc_, event, &state_, cbIn, pvIn, 0, nullptr);
        EXPECT_EQ(1, a);
        EXPECT_EQ(1, b);
        return b;
    }

    // Slot 3 as {length; text}, or "<none>".
    std::string KeptCommand()
    {
        const auto* slot = reinterpret_cast<const BYTE*>(GetDocumentSlot(&state_, DocumentSlotId::JobInfoCommand));
        // A null slot means that no command was kept, which differs from a kept command of length
        // 0.
        if (slot == nullptr)
            return "<none>";
        DWORD length = 0;
        std::memcpy(&length, slot, sizeof(length));
        EXPECT_LE(length, kJobInfoSlotTextBytes);
        // The stored length ends the text, so a command that fills all the slot's text bytes needs
        // no terminator.
        return std::string(reinterpret_cast<const char*>(slot + 4), length);
    }

    std::u16string ApplicationSlotText()
    {
        const auto* slot = reinterpret_cast<const WCHAR*>(GetDocumentSlot(&state_, DocumentSlotId::ApplicationName));
        return slot != nullptr ? std::u16string(slot) : u"<none>";
    }

    // calls_ keeps its value when a test frees the plug-in, so the log has to be read before that
    // FreeLibrary.
    std::string Calls() const { return calls_ != nullptr ? calls_() : ""; }

    // Fills the 328-byte setting: the flag at offset 0, the user at 4 and the secret at 261. The
    // texts are copied without terminators, which the zeroed array supplies. The plug-in reports
    // them as text1 and text2.
    void SetUserAuthFlag(DWORD flag)
    {
        BYTE data[328] = {};
        std::memcpy(data, &flag, sizeof(flag));
        std::memcpy(data + 4, "card-user", 9);
        std::memcpy(data + 261, "secret", 6);
        ASSERT_NE(0, holder_.accessor->Set(SettingId::UserAuthData, data, sizeof(data), SettingType::Binary));
    }

    HMODULE plugin_ = nullptr;
    standin::CallsProc calls_ = nullptr;
    standin::SetProc set_ = nullptr;
};

const std::string kCommand = standin::kCommandText;
const std::string kAccessText = standin::kAccessText;

TEST_F(JobInfoHooksTest, EscapesInOrderAndOnlyWhenReported)
{
    // User authentication decides which procedure is asked: GetJobInfoCmd without it,
    // GetJobInfoAccessCtrlCmd with kind 4 with it. Secure mode or an escape the DC does not report
    // leaves that choice alone and only holds back the texts concerned.
    const struct {
        const char* name;
        bool userAuth;
        INT secureMode;
        std::set<DWORD> supported;
        std::vector<SentEscape> sent;
        const char* procedure;
    } cases[] = {
        {"job information only", false, 0, {kAccess, kJobInfo}, {{kJobInfo, kCommand}}, "GetJobInfoCmd kind=0 fill"},
        {"access control before job information", true, 0, {kAccess, kJobInfo},
         {{kAccess, kAccessText}, {kJobInfo, kCommand}}, "GetJobInfoAccessCtrlCmd kind=4 fill"},
        {"secure mode: no access control", true, 1, {kAccess, kJobInfo}, {{kJobInfo, kCommand}},
         "GetJobInfoAccessCtrlCmd kind=4 fill"},
        {"access control not reported", true, 0, {kJobInfo}, {{kJobInfo, kCommand}},
         "GetJobInfoAccessCtrlCmd kind=4 fill"},
        {"nothing reported", true, 0, {}, {}, "GetJobInfoAccessCtrlCmd kind=4 fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSlots();
        InstallJobInfoPlugin();
        if (c.userAuth)
            InstallUserAuthPlugin();
        else
            NameInIni(u"UA_DLL", u"");
        Set(SettingId::SecureMode, c.secureMode);
        supported_ = c.supported;
        sent_.clear();
        Event(DOCUMENTEVENT_STARTPAGE);
        EXPECT_EQ(c.sent, sent_);
        EXPECT_NE(std::string::npos, Calls().find(c.procedure)) << Calls();
        // The command is kept even in the case where no escape is reported and nothing is sent,
        // because the slot serves other users than the escape.
        EXPECT_EQ(kCommand, KeptCommand());
        // Gives back this case's reference before the next install loads the plug-in again and
        // overwrites plugin_. The null keeps TearDown from freeing it a second time.
        FreeLibrary(plugin_);
        plugin_ = nullptr;
    }
}

TEST_F(JobInfoHooksTest, ThePluginGetsTheJobAndItsFlag)
{
    InstallJobInfoPlugin();
    InstallUserAuthPlugin();
    SetUserAuthFlag(1);
    record_.jobId = 17;
    Event(DOCUMENTEVENT_STARTPAGE);
    const std::string calls = Calls();
    EXPECT_NE(std::string::npos, calls.find("GetJobInfoAccessCtrlCmd kind=4 query printer=Office Colour")) << calls;
    EXPECT_NE(std::string::npos, calls.find("ZBN36.INI job=17 mode=1 app= flag=1 text1=card-user text2=secret"))
        << calls;
    // Without the flag, or with secure printing, the plug-in is told there is no authentication.
    ClearSlots();
    SetUserAuthFlag(0);
    // Without the reset the log would still hold the first call with flag=1. The last check of
    // this test, that flag=1 is absent, depends on it as well.
    reinterpret_cast<standin::ResetProc>(GetProcAddress(plugin_, "JobInfoStandInReset"))();
    Event(DOCUMENTEVENT_STARTPAGE);
    EXPECT_NE(std::string::npos, Calls().find("flag=0")) << Calls();
    // Secure printing: the same call, flag 0 although authentication data is there.
    ClearSlots();
    SetUserAuthFlag(1);
    Set(SettingId::SecureMode, 1);
    reinterpret_cast<standin::ResetProc>(GetProcAddress(plugin_, "JobInfoStandInReset"))();
    Event(DOCUMENTEVENT_STARTPAGE);
    EXPECT_NE(std::string::npos, Calls().find("GetJobInfoAccessCtrlCmd kind=4 fill")) << Calls();
    EXPECT_EQ(std::string::npos, Calls().find("flag=1")) << Calls();
}

TEST_F(JobInfoHooksTest, WithoutARecordTheJobIdIsUnknown)
{
    InstallJobInfoPlugin();
    // With a null state there is neither a job id nor a slot to keep the command in. The plug-in
    // gets job -1, and the escape still goes out.
    EXPECT_EQ(1, JobInfoCommandDocHook(printer_, info_, dc_, DOCUMENTEVENT_STARTPAGE, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ((std::vector<SentEscape>{{kJobInfo, kCommand}}), sent_);
    EXPECT_NE(std::string::npos, Calls().find("job=-1 mode=1")) << Calls();
}

TEST_F(JobInfoHooksTest, OnlyTheJobsFirstPage)
{
    InstallJobInfoPlugin();
    const struct {
        INT event;
        UINT jobPages;
        bool sends;
    } cases[] = {
        {DOCUMENTEVENT_STARTPAGE, 0, true},  {DOCUMENTEVENT_STARTPAGE, 1, false},
        {DOCUMENTEVENT_ENDPAGE, 0, false},   {DOCUMENTEVENT_STARTDOC, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event * 10 + c.jobPages);
        sent_.clear();
        record_.jobPages = c.jobPages;
        Event(c.event);
        EXPECT_EQ(c.sends ? 1u : 0u, sent_.size());
    }
}

TEST_F(JobInfoHooksTest, LongCommandGoesWholeAndIsKeptCutTo512Bytes)
{
    InstallJobInfoPlugin();
    // Makes the command longer than the slot's 512 text bytes. The escape must carry at least the
    // full 700 bytes, while the slot keeps the first 512 of what was sent.
    set_("CommandLength", 700);
    Event(DOCUMENTEVENT_STARTPAGE);
    ASSERT_EQ(1u, sent_.size());
    EXPECT_GE(sent_[0].bytes.size(), 700u);
    EXPECT_EQ(sent_[0].bytes.substr(0, kJobInfoSlotTextBytes), KeptCommand());
}

TEST_F(JobInfoHooksTest, APluginReportingMoreThanItsRoomIsRefused)
{
    for (bool userAuth : {false, true}) {
        SCOPED_TRACE(userAuth);
        InstallJobInfoPlugin("job_info_standin_overreport.so");
        if (userAuth)
            InstallUserAuthPlugin();
        sent_.clear();
        Event(DOCUMENTEVENT_STARTPAGE);
        // The log shows that the fill call was made, so the refusal comes after it, from the
        // length the plug-in reported. The text is then neither sent nor kept.
        EXPECT_NE(std::string::npos, Calls().find(" fill ")) << Calls();
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ("<none>", KeptCommand());
        FreeLibrary(plugin_);
        plugin_ = nullptr;
    }
}

TEST_F(JobInfoHooksTest, PluginFailuresSendNothing)
{
    const struct {
        const char* name;
        const char* switchName;
        // The two switches fail in opposite senses: a query result of 0 means there is no text to
        // fetch, while for the fill it is 1 that means failure.
        int value;
    } cases[] = {{"query without a text", "QueryResult", 0}, {"failed fill", "FillResult", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallJobInfoPlugin();
        set_(c.switchName, c.value);
        sent_.clear();
        Event(DOCUMENTEVENT_STARTPAGE);
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ("<none>", KeptCommand());
        FreeLibrary(plugin_);
        plugin_ = nullptr;
    }
}

TEST_F(JobInfoHooksTest, ALaterJobWhosePluginFailsKeepsNoEarlierCommand)
{
    InstallJobInfoPlugin();
    Event(DOCUMENTEVENT_STARTPAGE);
    ASSERT_NE("<none>", KeptCommand());
    // The slot holds the first job's command at this point. If it stayed, the accounting hook,
    // which builds the embedded job data from this slot, would use it for the second document.
    set_("FillResult", 1);
    sent_.clear();
    record_.jobPages = 0;  // the DC's next document
    Event(DOCUMENTEVENT_STARTPAGE);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ("<none>", KeptCommand());
}

TEST_F(JobInfoHooksTest, TestAccountsSkipThePluginButNeverTheAccessControlCommand)
{
    const struct {
        const char* name;
        std::u16string user;
        std::u16string renamed;   // TestAccount2 in the INI; empty: not set
        bool userAuth;
        // The number of escapes: 1 for job information alone, 2 with access control. A test
        // account without user authentication gives 0, and then the hook must not load the plug-in
        // either.
        size_t sent;
    } cases[] = {
        {"built-in test account", u"WDKLclStdUsr", u"", false, 0},
        {"the other built-in account", u"DTMLLUAdminUser", u"", false, 0},
        {"same name in lower case", u"wdklclstdusr", u"", false, 1},
        {"an ordinary user", u"alice", u"", false, 1},
        {"access control goes under a test account", u"WDKLclStdUsr", u"", true, 2},
        {"account renamed in the INI", u"LabRobot", u"LabRobot", false, 0},
        {"the old name no longer counts", u"WDKLclStdUsr", u"LabRobot", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallJobInfoPlugin();
        // The INI still holds the last case's entry. Unless it is overwritten, the rows after the
        // one with user authentication would run with it too.
        NameInIni(u"UA_DLL", u"");
        if (c.userAuth)
            InstallUserAuthPlugin();
        if (!c.renamed.empty())
            NameInIni(u"TestAccount2", c.renamed);
        else
            ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", u"TestAccount2", nullptr,
                                                   (driverFolder_ + u"ZBN36.INI").c_str()));
        host::SetUserNameForTest(c.user);
        sent_.clear();
        // Comes after the install, whose LoadLibraryW is the test's own; from here on the list
        // shows what the hook loads.
        host::ClearModuleLoadRequests();
        Event(DOCUMENTEVENT_STARTPAGE);
        EXPECT_EQ(c.sent, sent_.size());
        if (c.sent == 0) {
            EXPECT_TRUE(host::ModuleLoadRequests().empty());
        }
        FreeLibrary(plugin_);
        plugin_ = nullptr;
    }
    // Without a printer only the built-in names count.
    host::SetUserNameForTest(u"DTMLLUAdminUser");
    // The kind tells the two accounts apart: 1 for this one, 2 for the other and 0 for anyone
    // else. The whole name has to match, so a trailing 2 is enough to make it 0.
    EXPECT_EQ(1u, GetTestAccountKind());
    host::SetUserNameForTest(u"WDKLclStdUsr");
    EXPECT_EQ(2u, GetTestAccountKind());
    host::SetUserNameForTest(u"WDKLclStdUsr2");
    EXPECT_EQ(0u, GetTestAccountKind());
}

TEST_F(JobInfoHooksTest, TheUserAuthenticationPluginIsNeverLoaded)
{
    InstallJobInfoPlugin();
    InstallUserAuthPlugin();
    host::ClearModuleLoadRequests();
    Event(DOCUMENTEVENT_STARTPAGE);
    for (const std::u16string& request : host::ModuleLoadRequests())
        EXPECT_EQ(std::u16string::npos, request.find(u"ZBN36UA")) << std::string(request.begin(), request.end());
}

TEST_F(JobInfoHooksTest, ApplicationEscapeFillsTheSlot)
{
    Event(DOCUMENTEVENT_CREATEDCPOST);
    EXPECT_EQ(u"", ApplicationSlotText());
    const std::u16string longName(100, u'n');
    const std::u16string shortName = u"Draw";
    const struct {
        const char* name;
        int escape;
        const std::u16string* text;
        int cjInput;
        ULONG cbIn;
        std::u16string slot;
    } cases[] = {
        {"a 100-character name keeps 59", static_cast<int>(PrivateEscape::ApplicationName), &longName, 202, 16,
         std::u16string(59, u'n')},
        {"read only within the escape's input", static_cast<int>(PrivateEscape::ApplicationName), &longName, 10, 16,
         u"nnnnn"},
        {"another escape", static_cast<int>(PrivateEscape::ApplicationJobName), &shortName, 10, 16, u""},
        {"no input", static_cast<int>(PrivateEscape::ApplicationName), &shortName, 0, 16, u""},
        {"event data too short", static_cast<int>(PrivateEscape::ApplicationName), &shortName, 10, 8, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start of document empties the slot. The last three rows rely on it, as they expect no
        // name after earlier rows have stored one.
        Event(DOCUMENTEVENT_STARTDOC);
        DOCEVENT_ESCAPE escape{c.escape, c.cjInput, const_cast<char16_t*>(c.text->c_str())};
        Event(DOCUMENTEVENT_ESCAPE, c.cbIn, &escape);
        EXPECT_EQ(c.slot, ApplicationSlotText());
    }
    Event(DOCUMENTEVENT_ENDDOC);
    EXPECT_EQ(u"", ApplicationSlotText());
}

class ApplicationNameJobTest : public JobInfoHooksTest {
protected:
    // A spooler job of the printer, of that data type and with those parameters.
    DWORD StartJob(const char16_t* datatype, const char16_t* parameters)
    {
        WCHAR name[] = u"doc";
        DOC_INFO_1W doc{name, nullptr, const_cast<char16_t*>(datatype)};
        const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(0u, job);
        if (parameters != nullptr) {
            std::vector<BYTE> buffer(4096);
            DWORD needed = 0;
            EXPECT_TRUE(GetJobW(printer_, job, 2, buffer.data(), 4096, &needed));
            auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
            info->pParameters = const_cast<char16_t*>(parameters);
            // Writes the job back with only its parameters changed. Command 0 asks for no pause,
            // cancel or other control of the job.
            EXPECT_TRUE(SetJobW(printer_, job, 2, buffer.data(), 0));
        }
        record_.jobId = job;
        return job;
    }

    std::u16string ParametersOf(DWORD job)
    {
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        EXPECT_TRUE(GetJobW(printer_, job, 2, buffer.data(), 8192, &needed));
        const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
        return info->pParameters != nullptr ? std::u16string(info->pParameters) : u"<none>";
    }

    void TearDown() override
    {
        // The result is ignored, because a test may already have ended its last job, as the loop
        // over the data types does.
        EndDocPrinter(printer_);
        JobInfoHooksTest::TearDown();
    }
};

TEST_F(ApplicationNameJobTest, EmfJobsGetTheEscapedNameInFrontOfTheirParameters)
{
    InstallJobInfoPlugin();
    Event(DOCUMENTEVENT_CREATEDCPOST);
    const DWORD job = StartJob(u"NT EMF 1.008", u"JOBNAME=Report;");
    Event(DOCUMENTEVENT_STARTDOCPOST);
    // The name goes in front and its semicolon divides it from the parameters already there.
    // Inside it a backslash and a digit stand for one character; the next test shows \2 for a
    // space.
    EXPECT_EQ(u"APPNAME=Pad\\22\\3a\\4b\\0c\\1z;JOBNAME=Report;", ParametersOf(job));
    EXPECT_EQ(u"", ApplicationSlotText());   // an EMF job's name goes to the spooler only
    // The size of 120 matches 59 two-byte characters and a terminator, the same limit as the
    // slot's.
    EXPECT_NE(std::string::npos, Calls().find("GetPrintingApplication zero=0 size=120")) << Calls();
}

TEST_F(ApplicationNameJobTest, NamesByDataTypeAndField)
{
    const struct {
        const char* name;
        const char16_t* datatype;
        int fields;
        std::u16string parameters;
        std::u16string slot;
    } cases[] = {
        {"only the second field", u"NT EMF 1.008", 2, u"APPNAME=Second\\2Editor;", u""},
        {"no name: nothing for an EMF job", u"NT EMF 1.008", 0, u"<none>", u""},
        {"RAW job: the slot", u"RAW", 2, u"<none>", u"Second Editor"},
        {"RAW job without a name", u"RAW", 0, u"<none>", u""},
        {"another data type", u"TEXT", 1, u"<none>", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallJobInfoPlugin();
        set_("AppFields", c.fields);
        ClearSlots();
        Event(DOCUMENTEVENT_CREATEDCPOST);
        const DWORD job = StartJob(c.datatype, nullptr);
        Event(DOCUMENTEVENT_STARTDOCPOST);
        EXPECT_EQ(c.parameters, ParametersOf(job));
        EXPECT_EQ(c.slot, ApplicationSlotText());
        // Ends this case's job so that the next one can start a document on the same printer
        // handle.
        EndDocPrinter(printer_);
        FreeLibrary(plugin_);
        plugin_ = nullptr;
    }
}

TEST_F(ApplicationNameJobTest, TheNameReachesTheJobInformationCommand)
{
    InstallJobInfoPlugin();
    set_("AppFields", 2);
    Event(DOCUMENTEVENT_CREATEDCPOST);
    StartJob(u"RAW", nullptr);
    Event(DOCUMENTEVENT_STARTDOCPOST);
    Event(DOCUMENTEVENT_STARTPAGE);
    // The name stored at STARTDOCPOST is read back from the slot on the first page. With a name
    // there the kind is 2, where the job-information test without one expects 0.
    EXPECT_NE(std::string::npos, Calls().find("GetJobInfoCmd kind=2 query")) << Calls();
    EXPECT_NE(std::string::npos, Calls().find("app=Second Editor")) << Calls();
}

TEST_F(JobInfoHooksTest, PluginPath)
{
    WCHAR path[MAX_PATH] = u"stale";
    EXPECT_FALSE(GetJobInfoPluginPath(printer_, path, MAX_PATH));
    // The buffer began as "stale", so this shows that a failure empties it and does not leave the
    // old text for a caller to use.
    EXPECT_EQ(u"", std::u16string(path));
    NameInIni(u"JobInfoDll", u"ZBN36JI.DLL");
    EXPECT_TRUE(GetJobInfoPluginPath(printer_, path, MAX_PATH));
    EXPECT_EQ(driverFolder_ + u"ZBN36JI.DLL", std::u16string(path));
    // The path is made from the driver folder and the INI entry alone. It succeeds before the file
    // is there, so a caller has to check the file separately.
    EXPECT_FALSE(FileExists(path));
    InstallJobInfoPlugin();
    EXPECT_TRUE(FileExists(path));
    WCHAR small[8] = u"stale";
    EXPECT_FALSE(GetJobInfoPluginPath(printer_, small, 8));   // the room given bounds the copy
    EXPECT_EQ(u"", std::u16string(small));
}

TEST_F(JobInfoHooksTest, OutputModeCode)
{
    const struct {
        INT layout;
        INT pagesPerSheet;
        INT bookletDouble;
        DWORD code;
    } cases[] = {{0, 1, 0, 1}, {0, 4, 0, 4}, {1, 1, 0, 1}, {1, 1, 1, 2}, {2, 1, 0, 1}};
    for (const auto& c : cases) {
        // Packs the row into one number for the failure message: layout 1 with 1 page and
        // BookletDouble 1 shows as 111.
        SCOPED_TRACE(c.layout * 100 + c.pagesPerSheet * 10 + c.bookletDouble);
        ASSERT_NE(0, holder_.accessor->SetInt(SettingId::LayoutKind, c.layout));
        ASSERT_NE(0, holder_.accessor->SetInt(SettingId::PagesPerSheet, c.pagesPerSheet));
        ASSERT_NE(0, holder_.accessor->SetInt(SettingId::BookletDouble, c.bookletDouble));
        EXPECT_EQ(c.code, GetOutputModeCode(&holder_));
    }
    // Without settings the code is the same as for one page per sheet.
    EXPECT_EQ(1u, GetOutputModeCode(nullptr));
}

}  // namespace
