// The job facts hook on a printer DC whose escapes the test answers: the escapes in their
// order with their exact payloads, the accounting prompt and the embedded job data through
// the crypto plug-in stand-in.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/services/memory.h"
#include "common/services/private_escapes.h"
#include "tests/plugins/crypto_standin.h"
#include "tests/support/escape_recording_fixture.h"
#include "common/database/hook_registry.h"
#include "ui/controls/control_types.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/extension_registry.h"
#include "ui/entry/document_record.h"
#include "ui/entry/ui_module.h"
#include "ui/features/account_code.h"
#include "ui/features/embedded_job_record.h"
#include "ui/features/job_fact_network.h"
#include "ui/features/job_facts.h"
#include "ui/features/job_info_commands.h"

namespace {

// Sends start-page events to JobAccountingDocHook and compares the escapes recorded in sent_ with
// expected codes and payloads. SetUp gives the DC all the fact escapes, a port and a fixed
// submission time; a test then changes only what its case needs and calls FirstPage. System files,
// adapters, the spooler job, the settings and the kept job information command are the hook's
// inputs, and the dialog scripts answer its account prompt. InstallCrypto has to run before
// CryptoCalls or CryptoSet, because both look up their exports through plugin_.
constexpr DWORD Code(PrivateEscape escape)
{
    return static_cast<DWORD>(escape);
}

// SetUp copies this into the set supported_, which loses the order here. The order of sending is
// therefore checked only by the expected lists in the tests.
const std::vector<DWORD> kAllFacts = {
    Code(PrivateEscape::ValCodeCustom0), Code(PrivateEscape::ValCodeCustom1), Code(PrivateEscape::ValCodeCustom2),
    Code(PrivateEscape::ValCodeCustom3), Code(PrivateEscape::DocumentName),   Code(PrivateEscape::PortName),
    Code(PrivateEscape::ReceptionTime),  Code(PrivateEscape::HostAddress),    Code(PrivateEscape::MacAddress),
    Code(PrivateEscape::AccountId),      Code(PrivateEscape::AccountUserData), Code(PrivateEscape::EmbeddedJobData)};

// The ReceptionTime value, 2000010100:01:40, is 16 characters long. The crypto plug-in receives it
// as its time, and it returns in clear near the end of the embedded payload.
const char* const kCommand =
    "@PJL SET JOBATTR=\"ComputerName=PC01\"\r\n"
    "@PJL SET JOBATTR=\"PortName=10.1.2.3\"\r\n"
    "@PJL SET JOBATTR=\"UserName=alice\"\r\n"
    "@PJL SET JOBATTR=\"JOBACCOUNTID=1234 \"\r\n"
    "@PJL SET JOBATTR=\"DocumentName=Microsoft Word - Report.docx\"\r\n"
    "@PJL SET JOBATTR=\"ReceptionTime=2000010100:01:40\"\r\n";

class JobFactsTest : public EscapeRecordingTest {
protected:
    void SetUp() override
    {
        EscapeRecordingTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a fixture that is half set up.
        if (HasFatalFailure())
            return;
        // Differs from the "<not sent>" of Payload, so that an escape that went out without data
        // can be told from one that never went out.
        noBuffer_ = "<no buffer>";
        g_uiModule = g_driverModule;
        // The dialogs' handlers, as the library's attach registers them.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
        ASSERT_TRUE(RegisterControlTypes());
        record_.definitions = holder_.view;
        state_.result = DOCUMENTEVENT_SUCCESS;
        supported_ = std::set<DWORD>(kAllFacts.begin(), kAllFacts.end());
        // The pointer goes into port_'s own buffer. A test that assigns port_ again must also set
        // pPortName again, since the string may have moved.
        info_->pPortName = port_.data();
        // One minute and 40 seconds after the start of 2000. The reception time counts seconds
        // from that moment, so a started job reports 60 + 40 = 100.
        SYSTEMTIME submitted{};
        submitted.wYear = 2000;
        submitted.wMonth = 1;
        submitted.wDay = 1;
        submitted.wMinute = 1;
        submitted.wSecond = 40;
        host::SetJobSubmittedTimeForTest(submitted);
    }

    void TearDown() override
    {
        ReleaseContextSlots(&record_.slots);
        if (jobStarted_)
            EndDocPrinter(printer_);
        if (plugin_ != nullptr)
            FreeLibrary(plugin_);
        g_uiModule = nullptr;
        ClearRegistries();
        EscapeRecordingTest::TearDown();
    }

    // Starts a spooler job on the printer and puts its id in the record, where the hook finds the
    // job. jobStarted_ is set only after the id has proved nonzero, so TearDown does not end a job
    // that never began.
    void StartJob(const char16_t* document)
    {
        DOC_INFO_1W info{};
        info.pDocName = const_cast<LPWSTR>(document);
        record_.jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(0u, record_.jobId);
        jobStarted_ = true;
    }

    void WriteSystemFile(const char* name, const std::string& bytes)
    {
        const std::string path = host::LinuxPathOf(u"C:\\Windows\\System32") + "/" + name;
        // Binary mode keeps the bytes as given, zero bytes included. The unnamed stream closes at
        // the end of the statement, so the file is complete before the hook reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void InstallCrypto()
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/crypto_standin.so", driverFolder_ + u"ZBN36CRY.DLL");
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", u"CryptoDll", u"ZBN36CRY.DLL",
                                               (driverFolder_ + u"ZBN36.INI").c_str()));
        // This load is the test's own reference. It keeps the plug-in in memory after the hook has
        // let go of it, so that CryptoCalls can still read the log and CryptoSet can change the
        // next answer.
        plugin_ = LoadLibraryW((driverFolder_ + u"ZBN36CRY.DLL").c_str());
        ASSERT_NE(nullptr, plugin_);
        reinterpret_cast<crypto_standin::ResetProc>(GetProcAddress(plugin_, "CryptoStandInReset"))();
    }

    std::string CryptoCalls()
    {
        return reinterpret_cast<crypto_standin::CallsProc>(GetProcAddress(plugin_, "CryptoStandInCalls"))();
    }

    void CryptoSet(const char* name, int value)
    {
        reinterpret_cast<crypto_standin::SetProc>(GetProcAddress(plugin_, "CryptoStandInSet"))(name, value);
    }

    // Puts the command where the job-information hook would have left it: a 4-byte length, then
    // the text without a terminator. The text must fit in kJobInfoSlotBytes less those 4 bytes.
    // The block passes to the slot and is given back through FreeSlotValue when the slots are
    // released.
    void KeepCommand(const std::string& text)
    {
        ASSERT_NE(kSlotNotAdded, AddDocumentSlot(&state_, DocumentSlotId::JobInfoCommand, FreeSlotValue));
        auto* slot = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kJobInfoSlotBytes));
        const DWORD length = static_cast<DWORD>(text.size());
        std::memcpy(slot, &length, sizeof(length));
        std::memcpy(slot + 4, text.data(), text.size());
        SetDocumentSlot(&state_, DocumentSlotId::JobInfoCommand, reinterpret_cast<ULONG_PTR>(slot));
    }

    // Counts as the first page only while record_.jobPages is 0. The hook does not raise that
    // count here, so repeated calls in one test are first pages again unless the test sets it.
    INT FirstPage()
    {
        state_.event = DOCUMENTEVENT_STARTPAGE;
        return JobAccountingDocHook(printer_, info_, dc_, DOCUMENTEVENT_STARTPAGE, &state_, 0, nullptr, 0, nullptr);
    }

    std::vector<DWORD> SentCodes() const
    {
        std::vector<DWORD> codes;
        for (const SentEscape& sent : sent_)
            codes.push_back(sent.escape);
        return codes;
    }

    // Returns the first match, so a test that calls FirstPage more than once has to clear sent_ in
    // between or it reads the earlier page's payload.
    std::string Payload(PrivateEscape escape) const
    {
        for (const SentEscape& sent : sent_) {
            if (sent.escape == Code(escape))
                return sent.bytes;
        }
        return "<not sent>";
    }

    std::u16string port_ = u"IP_10.1.2.3";
    HMODULE plugin_ = nullptr;
    bool jobStarted_ = false;
};

TEST_F(JobFactsTest, TheFirstPageSendsEveryFactInOrderWithItsExactBytes)
{
    // Only codes 0 and 2 have files, so the expected list goes from ValCodeCustom0 straight to
    // ValCodeCustom2. The explicit length 9 carries the zero byte and what follows it; a plain
    // literal would end after "two".
    WriteSystemFile("ZXVCODE0.DAT", "code zero");
    WriteSystemFile("ZXVCODE2.DAT", std::string("two\0bytes", 9));
    host::SetHostNetworkForTest("zbn36host", {"10.0.0.7"});
    InstallCrypto();
    KeepCommand(kCommand);
    // The quotation mark in the name must arrive as a space, giving "Report .docx" in the payload.
    StartJob(u"Microsoft Word - Report\".docx");

    EXPECT_EQ(1, FirstPage());

    // The record the plug-in was given, and its stand-in cipher.
    EmbeddedJobRecord record{};
    // Built from the same inputs the hook has: the kept command, the adapter's address as text and
    // the 100 seconds.
    BuildEmbeddedJobRecord(kCommand, static_cast<UINT>(std::strlen(kCommand)), "02005e103601", 100, &record);
    // The 120 bytes are a 4-byte length with the high byte first, a 96-byte block and 20 bytes of
    // trailer. The 89 record bytes fill offsets 4 to 92, offsets 93 to 99 stay zero, and the
    // trailer at 100 is the 16-character time followed by "EMB!".
    std::string payload(120, '\0');
    payload[3] = 89;
    for (DWORD i = 0; i < 89; ++i)
        payload[4 + i] = static_cast<char>(reinterpret_cast<const BYTE*>(&record)[i] ^ crypto_standin::KeyAt(i));
    payload.replace(100, 20, "2000010100:01:40EMB!");

    const std::vector<SentEscape> expected = {
        {Code(PrivateEscape::ValCodeCustom0), "code zero"},
        {Code(PrivateEscape::ValCodeCustom2), std::string("two\0bytes", 9)},
        {Code(PrivateEscape::DocumentName), "Microsoft Word - Report .docx"},
        {Code(PrivateEscape::PortName), "IP_10.1.2.3"},
        {Code(PrivateEscape::ReceptionTime), "100"},
        {Code(PrivateEscape::HostAddress), "10.0.0.7"},
        {Code(PrivateEscape::MacAddress), "02005e103601"},
        {Code(PrivateEscape::EmbeddedJobData), payload},
    };
    EXPECT_EQ(expected, sent_);
    // Every Winsock startup made while finding the host address must have been matched by a
    // cleanup.
    EXPECT_EQ(0, host::WinsockStartupsOutstanding());
    EXPECT_NE(std::string::npos,
              CryptoCalls().find("EncryptEmbededData mode=0 length=89 time=\"2000010100:01:40\" timeLength=16 "
                                 "rooms=96,20"));

    // Later pages of the job send nothing again.
    sent_.clear();
    record_.jobPages = 1;
    EXPECT_EQ(1, FirstPage());
    EXPECT_TRUE(sent_.empty());
}

TEST_F(JobFactsTest, WithoutJobInformationAdapterOrAddressTheFallbacksGo)
{
    // With no adapter the address becomes twelve zeros, and with no host address the port name
    // takes its place. No job was started either, so the document name goes without data and the
    // reception time is 0. Without a kept command there is no embedded data escape.
    host::SetNetAdaptersForTest({});
    host::SetHostNetworkForTest("zbn36host", {});
    EXPECT_EQ(1, FirstPage());
    const std::vector<SentEscape> expected = {
        {Code(PrivateEscape::DocumentName), "<no buffer>"},
        {Code(PrivateEscape::PortName), "IP_10.1.2.3"},
        {Code(PrivateEscape::ReceptionTime), "0"},
        {Code(PrivateEscape::HostAddress), "IP_10.1.2.3"},
        {Code(PrivateEscape::MacAddress), "000000000000"},
    };
    EXPECT_EQ(expected, sent_);
    EXPECT_EQ(0, host::WinsockStartupsOutstanding());
}

TEST_F(JobFactsTest, AJobSubmittedBefore2000HasReceptionTimeZero)
{
    // One hour before 2000 the difference is -3600 seconds, which as an unsigned 32-bit number
    // would read 4294963696.
    SYSTEMTIME submitted{};
    submitted.wYear = 1999;
    submitted.wMonth = 12;
    submitted.wDay = 31;
    submitted.wHour = 23;
    host::SetJobSubmittedTimeForTest(submitted);
    StartJob(u"Old");
    EXPECT_EQ(1, FirstPage());
    EXPECT_EQ("0", Payload(PrivateEscape::ReceptionTime));   // not the seconds wrapped round
    EXPECT_EQ("Old", Payload(PrivateEscape::DocumentName));
}

TEST_F(JobFactsTest, ALocalPortIsItsOwnHostAddressAndOnlyReportedEscapesGo)
{
    // The port is LPT1:"\x. In the payload the quotation mark turns into a space and the backslash
    // is doubled, and the host address repeats the result.
    port_ = u"LPT1:\"\\x";
    info_->pPortName = port_.data();
    supported_.erase(Code(PrivateEscape::DocumentName));
    supported_.erase(Code(PrivateEscape::ReceptionTime));
    EXPECT_EQ(1, FirstPage());
    const std::vector<SentEscape> expected = {
        {Code(PrivateEscape::PortName), "LPT1: \\\\x"},
        {Code(PrivateEscape::HostAddress), "LPT1: \\\\x"},
        {Code(PrivateEscape::MacAddress), "02005e103601"},
    };
    EXPECT_EQ(expected, sent_);
}

TEST_F(JobFactsTest, TheLastAnsweringAdapterGivesTheAddress)
{
    // The last field says whether the adapter answers. The third one does not, so the second, the
    // last that does, gives aabbccddeeff although the first answers as well.
    host::SetNetAdaptersForTest({{0, {1, 2, 3, 4, 5, 6}, true}, {3, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}, true},
                                 {5, {9, 9, 9, 9, 9, 9}, false}});
    WCHAR text[kMacAddressChars] = {};
    ASSERT_TRUE(GetMacAddressText(text, kMacAddressChars));
    EXPECT_EQ(u"aabbccddeeff", std::u16string(text));
    host::SetNetAdaptersForTest({{5, {9, 9, 9, 9, 9, 9}, false}});
    EXPECT_FALSE(GetMacAddressText(text, kMacAddressChars));
}

TEST_F(JobFactsTest, AValidationCodeFileIsSentUpToItsCap)
{
    // The file is 100 bytes over the cap; the hook sends its beginning and drops the rest instead
    // of skipping the file.
    WriteSystemFile("ZXVCODE1.DAT", std::string(kValCodeFileMaxBytes + 100, 'v'));
    EXPECT_EQ(1, FirstPage());
    EXPECT_EQ(std::string(kValCodeFileMaxBytes, 'v'), Payload(PrivateEscape::ValCodeCustom1));
    EXPECT_EQ(Code(PrivateEscape::ValCodeCustom1), sent_.front().escape);
}

TEST_F(JobFactsTest, EmbeddedDataFollowsThePlugInsAnswer)
{
    InstallCrypto();
    // No command text: nothing to encrypt, no escape.
    EXPECT_EQ(1, FirstPage());
    EXPECT_EQ("<not sent>", Payload(PrivateEscape::EmbeddedJobData));

    // No reception-time line: the plug-in still gets a 16-character length; a failure sends no data.
    sent_.clear();
    KeepCommand("@PJL SET JOBATTR=\"UserName=bob\"\r\n");
    CryptoSet("FailEmbedded", 1);
    EXPECT_EQ(1, FirstPage());
    // A failed encryption still sends the escape, but without data; only a missing command leaves
    // it out altogether.
    EXPECT_EQ("<no buffer>", Payload(PrivateEscape::EmbeddedJobData));
    EXPECT_NE(std::string::npos, CryptoCalls().find("time=\"\" timeLength=16"));

    // A block length past its 96 bytes is cut to them.
    sent_.clear();
    CryptoSet("FailEmbedded", 0);
    CryptoSet("EmbeddedLength", 500);
    EXPECT_EQ(1, FirstPage());
    const std::string payload = Payload(PrivateEscape::EmbeddedJobData);
    ASSERT_EQ(120u, payload.size());
    // 0x60 is 96, the size of the block, in place of the 500 reported. The whole payload keeps its
    // 120 bytes.
    EXPECT_EQ(std::string("\0\0\0\x60", 4), payload.substr(0, 4));
}

struct AccountCase {
    const char* what;
    INT accountId;
    INT mode;
    bool prompted;
    // The account escapes expected, in order; the test filters the other facts out before it
    // compares.
    std::vector<SentEscape> account;
};

TEST_F(JobFactsTest, TheAccountGoesAfterThePromptOfItsMode)
{
    char field[kAccountFieldBufferBytes] = {};
    EncodeAccountCode("ab", field);
    const AccountCase cases[] = {
        {"no job accounting", 0, 2, false, {}},
        {"account id only", 7, 1, true, {{Code(PrivateEscape::AccountId), "4711"}}},
        {"account id and user code", 7, 2, true,
         {{Code(PrivateEscape::AccountId), "4711"}, {Code(PrivateEscape::AccountUserData), field}}},
    };
    for (const AccountCase& c : cases) {
        SCOPED_TRACE(c.what);
        Set(SettingId::AccountId, c.accountId);
        Set(SettingId::AccountMode, c.mode);
        sent_.clear();
        host::ClearDialogRuns();
        host::ScriptNextDialog([](HWND dialog) {
            EXPECT_TRUE(host::UserType(host::FindControl(dialog, 2143), u"4711"));
            // Control 20146 exists only in the dialog that asks for a user code, so in mode 1 the
            // lookup gives null and the step is skipped.
            if (HWND code = host::FindControl(dialog, 20146)) {
                EXPECT_TRUE(host::UserType(code, u"ab"));
            }
            EXPECT_TRUE(host::UserPressOk(dialog));
        });
        EXPECT_EQ(1, FirstPage());
        // The case without a prompt leaves its script unused; if it stayed queued, it would answer
        // the next case's dialog.
        host::ClearDialogScripts();
        std::vector<SentEscape> account;
        for (const SentEscape& sent : sent_) {
            if (sent.escape == Code(PrivateEscape::AccountId) || sent.escape == Code(PrivateEscape::AccountUserData))
                account.push_back(sent);
        }
        EXPECT_EQ(c.account, account);
        const std::vector<host::DialogRun> runs = host::DialogRuns();
        ASSERT_EQ(c.prompted ? 1u : 0u, runs.size());
        if (c.prompted) {
            EXPECT_EQ(c.mode == 1 ? 10042 : 10043, runs[0].templateId);
            EXPECT_EQ(IDOK, runs[0].result);
        }
    }
}

TEST_F(JobFactsTest, ACancelledPromptAbortsTheDocumentAndFailsThePage)
{
    Set(SettingId::AccountId, 7);
    Set(SettingId::AccountMode, 1);
    host::ScriptNextDialog([](HWND dialog) { host::UserPressCancel(dialog); });
    // The cancel becomes the hook's own result, where the other tests expect 1 even if a fact is
    // missing.
    EXPECT_EQ(DOCUMENTEVENT_FAILURE, FirstPage());
    EXPECT_EQ(Code(PrivateEscape::MacAddress), sent_.back().escape);   // nothing after the prompt
}

TEST_F(JobFactsTest, AnEmptyUserCodeKeepsThePromptOpen)
{
    Set(SettingId::AccountId, 7);
    Set(SettingId::AccountMode, 2);
    bool stayedOpen = false;
    host::ScriptNextDialog([&](HWND dialog) {
        host::UserType(host::FindControl(dialog, 2143), u"9");
        host::UserPressOk(dialog);
        // Taken between the two presses of OK: the first, with an empty user code, must bring up
        // the message and leave the dialog open. After the second the dialog is expected to be
        // gone.
        stayedOpen = IsWindow(dialog) != FALSE;
        host::UserType(host::FindControl(dialog, 20146), u"x y");
        host::UserPressOk(dialog);
    });
    EXPECT_EQ(1, FirstPage());
    EXPECT_TRUE(stayedOpen);
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    // The mask 0xF0 keeps just the icon bits of the message box type, so its buttons do not matter
    // here.
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes[0].type & 0xF0);
    EXPECT_EQ(u"Enter your user code (up to 10 characters).", boxes[0].text);
    char field[kAccountFieldBufferBytes] = {};
    EncodeAccountCode("x y", field);
    // The id was typed once, before the refused OK, so this also shows that the refusal leaves the
    // field as it was.
    EXPECT_EQ("9", Payload(PrivateEscape::AccountId));
    EXPECT_EQ(field, Payload(PrivateEscape::AccountUserData));
}

}  // namespace
