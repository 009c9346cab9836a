// SecurePrintDocHook on a printer DC whose escapes the test answers, with the crypto and
// ID-card plug-in stand-ins installed beside the library.
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/services/private_escapes.h"
#include "common/stores/devopt_store.h"
#include "tests/plugins/card_standin.h"
#include "tests/plugins/crypto_standin.h"
#include "tests/support/escape_recording_fixture.h"
#include "ui/controls/control_types.h"
#include "ui/entry/document_record.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/secure_print.h"

namespace {

using S = SettingId;

// The tests prepare plug-ins, printer options and document settings, pass one document event at a
// time to the hook through Event, and then look at what it left behind: escapes in sent_, the
// spooler job's parameters, settings in holder_ and the plug-ins' call logs. Plug-ins have to be
// installed before the event that needs them, and StartJob has to run before
// DOCUMENTEVENT_STARTDOCPOST. Where a test loops over cases, each round undoes whatever would
// carry over into the next.
constexpr DWORD kPath = static_cast<DWORD>(PrivateEscape::CryptoPluginPath);
constexpr DWORD kName = static_cast<DWORD>(PrivateEscape::SecureJobName);
constexpr DWORD kSealed = static_cast<DWORD>(PrivateEscape::EncryptedPassword);

std::string Bytes(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Builds the expected text independently of EncodeBytesAsLetters, high half of the byte first:
// 0x5A gives 5 and 10, so "FK".
std::u16string Letters(const std::string& bytes)
{
    std::u16string text;
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would shift as a negative number and give a
        // letter below 'A', hence the cast.
        const auto b = static_cast<BYTE>(c);
        text += static_cast<char16_t>(u'A' + (b >> 4));
        text += static_cast<char16_t>(u'A' + (b & 15));
    }
    return text;
}

// Holds the one open job and the test's own references to the plug-in libraries. Zero or null
// means there is nothing to release, so a test that releases one of them early and starts no other
// sets it back.
class SecurePrintHookTest : public EscapeRecordingTest {
protected:
    void SetUp() override
    {
        EscapeRecordingTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // The plug-in path is not listed, yet the page test expects it to be sent: only the name
        // and the sealed password depend on the printer's support.
        supported_ = {kName, kSealed};
    }

    void TearDown() override
    {
        if (job_ != 0)
            EndDocPrinter(printer_);
        for (HMODULE module : {crypto_, card_}) {
            if (module != nullptr)
                FreeLibrary(module);
        }
        EscapeRecordingTest::TearDown();
    }

    // An empty value leaves the key without a plug-in, which is how the tests take one away again.
    void NameInIni(const char16_t* key, const char16_t* value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", key, value, (driverFolder_ + u"ZBN36.INI").c_str()));
    }

    void InstallCrypto()
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/crypto_standin.so", driverFolder_ + u"ZBN36CRY.DLL");
        NameInIni(u"CryptoDll", u"ZBN36CRY.DLL");
        // The test keeps its own reference, so the module and its call log stay loaded after the
        // hook has released the library, and the function pointers below stay valid.
        crypto_ = LoadLibraryW((driverFolder_ + u"ZBN36CRY.DLL").c_str());
        ASSERT_NE(nullptr, crypto_);
        cryptoCalls_ = reinterpret_cast<crypto_standin::CallsProc>(GetProcAddress(crypto_, "CryptoStandInCalls"));
        cryptoSet_ = reinterpret_cast<crypto_standin::SetProc>(GetProcAddress(crypto_, "CryptoStandInSet"));
        reinterpret_cast<crypto_standin::ResetProc>(GetProcAddress(crypto_, "CryptoStandInReset"))();
    }

    // Every variant is placed under the same DLL name. The previous one therefore has to be freed
    // before another is installed, or the loader could hand back the old module.
    void InstallCard(const char* file = "card_standin.so")
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + file, driverFolder_ + u"ZBN36CRD.DLL");
        NameInIni(u"CARD_DLL", u"ZBN36CRD.DLL");
        card_ = LoadLibraryW((driverFolder_ + u"ZBN36CRD.DLL").c_str());
        ASSERT_NE(nullptr, card_);
        cardCalls_ = reinterpret_cast<card_standin::CallsProc>(GetProcAddress(card_, "CardStandInCalls"));
        reinterpret_cast<card_standin::ResetProc>(GetProcAddress(card_, "CardStandInReset"))();
    }

    // Writes to the printer's device options, not to the document settings that Set changes.
    void SetOption(S id, INT value)
    {
        ASSERT_TRUE(DevOptStore(printer_, info_).Set(static_cast<INT>(id), &value, sizeof(value)));
    }

    void SetSealed(const std::vector<BYTE>& sealed)
    {
        // The setting is a fixed field of 255 bytes, so the real length goes into a setting of its
        // own: {9, 9, 9} is stored as three bytes, 252 zeros and length 3. The caller must pass at
        // most 255 bytes.
        std::vector<BYTE> field(255, 0);
        std::memcpy(field.data(), sealed.data(), sealed.size());
        ASSERT_NE(0, holder_.accessor->Set(S::EncryptedPassword, field.data(), 255, SettingType::Binary));
        Set(S::EncryptedPasswordLength, static_cast<INT>(sealed.size()));
    }

    std::string StoredSealed()
    {
        UINT size = 0;
        const BYTE* bytes = holder_.accessor->GetBinary(static_cast<INT>(S::EncryptedPassword), &size);
        const INT length = holder_.accessor->GetInt(S::EncryptedPasswordLength);
        // Cutting at the declared length drops the zero padding, so the result compares directly
        // with the sealed bytes.
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : "";
    }

    INT Event(INT event, ULONG cbIn = 0, PVOID pvIn = nullptr)
    {
        // The event number is both in the state and an argument, and the two have to agree.
        state_.event = event;
        return SecurePrintDocHook(printer_, info_, dc_, event, &state_, cbIn, pvIn, 0, nullptr);
    }

    // Null parameters leave the job as the spooler created it. Any earlier document on this
    // printer handle has to be ended first.
    void StartJob(const char16_t* datatype, const char16_t* parameters)
    {
        WCHAR name[] = u"doc";
        DOC_INFO_1W doc{name, nullptr, const_cast<char16_t*>(datatype)};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(0u, job_);
        if (parameters != nullptr) {
            std::vector<BYTE> buffer(4096);
            DWORD needed = 0;
            // SetJobW at level 2 takes the whole structure, so the job is read first and only its
            // parameters are replaced.
            ASSERT_TRUE(GetJobW(printer_, job_, 2, buffer.data(), 4096, &needed));
            auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
            info->pParameters = const_cast<char16_t*>(parameters);
            ASSERT_TRUE(SetJobW(printer_, job_, 2, buffer.data(), 0));
        }
        // The hook gets no job id as an argument; the document record carries it.
        record_.jobId = job_;
    }

    std::u16string Parameters()
    {
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        EXPECT_TRUE(GetJobW(printer_, job_, 2, buffer.data(), 8192, &needed));
        const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
        return info->pParameters != nullptr ? std::u16string(info->pParameters) : u"<none>";
    }

    std::string CryptoCalls() const { return cryptoCalls_ != nullptr ? cryptoCalls_() : ""; }
    std::string CardCalls() const { return cardCalls_ != nullptr ? cardCalls_() : ""; }

    DWORD job_ = 0;
    HMODULE crypto_ = nullptr;
    HMODULE card_ = nullptr;
    crypto_standin::CallsProc cryptoCalls_ = nullptr;
    crypto_standin::SetProc cryptoSet_ = nullptr;
    card_standin::CallsProc cardCalls_ = nullptr;
};

TEST(SecurePrintEncoding, BytesBecomeTwoLettersEach)
{
    const struct {
        std::vector<BYTE> in;
        const char16_t* out;
    } cases[] = {
        {{16, 0, 0, 0}, u"BAAAAAAA"}, {{0xFF}, u"PP"}, {{0x00}, u"AA"}, {{0x5A, 0xC3}, u"FKMD"}, {{}, u""},
    };
    for (const auto& c : cases) {
        // The leading 'x' makes the empty case count: the result is only empty if the encoder
        // writes a terminator even for no bytes.
        WCHAR out[16] = {u'x'};
        EXPECT_EQ(1, EncodeBytesAsLetters(out, c.in.data(), static_cast<INT>(c.in.size())));
        EXPECT_EQ(std::u16string(c.out), std::u16string(out));
    }
}

// The limit is the 255 bytes of the field, not the 16 that were sealed, so 255 is accepted and 256
// is cut. A negative length must count as 0 rather than wrap to a huge unsigned number, and a
// count of 0 comes with a null pointer.
TEST_F(SecurePrintHookTest, ThePasswordLengthCountsOnlyStoredBytes)
{
    SetSealed(std::vector<BYTE>(16, 0x11));
    const struct {
        INT declared;
        DWORD counted;
    } cases[] = {{16, 16}, {0, 0}, {-7, 0}, {255, 255}, {256, 255}, {100000, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        Set(S::EncryptedPasswordLength, c.declared);
        const BYTE* bytes = nullptr;
        EXPECT_EQ(c.counted, ClampedPasswordLength(holder_.accessor, &bytes));
        EXPECT_EQ(c.counted != 0, bytes != nullptr);
    }
}

TEST_F(SecurePrintHookTest, DefaultsAreMarkedAppliedOnlyWhenThePluginGaveThem)
{
    const struct {
        const char* name;
        INT option;
        bool plugin;
        bool failDefaults;
        INT applied;
        INT secureMode;
    } cases[] = {
        {"password printer", 1, true, false, 0x8, 1},
        {"ID-card printer", 2, true, false, 0x10, 2},
        {"no plug-in: tried again later", 1, false, false, 0, 0},
        {"the plug-in has no defaults", 1, true, true, 0, 0},
        {"no secure-print option", 0, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from fresh settings, so that the applied mark of the case before cannot
        // hide a missing one.
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        record_.holder = &holder_;
        SetOption(S::OptionSecurePrint, c.option);
        if (c.plugin) {
            InstallCrypto();
            cryptoSet_("FailDefaults", c.failDefaults ? 1 : 0);
        } else {
            // The INI still names the plug-in installed by an earlier case, so the entry has to be
            // emptied.
            NameInIni(u"CryptoDll", u"");
        }
        EXPECT_EQ(1, Event(DOCUMENTEVENT_CREATEDCPRE));
        EXPECT_EQ(c.applied, holder_.accessor->GetInt(S::SecureDefaultsApplied));
        EXPECT_EQ(c.secureMode, holder_.accessor->GetInt(S::SecureMode));
        if (c.applied != 0) {
            EXPECT_EQ(Bytes(crypto_standin::Seal(crypto_standin::kDefaultPassword)), StoredSealed());
            EXPECT_EQ(static_cast<INT>(crypto_standin::kDefaultParam1), holder_.accessor->GetInt(S::SecureParam1));
            EXPECT_EQ(c.option == 1 ? 1 : 3, holder_.accessor->GetInt(S::SecureParam2));
            EXPECT_EQ(1, holder_.accessor->GetInt(S::AskPassword));
            // Once applied, a later DEVMODE event only asserts the printer's kind of job.
            Set(S::JobType, 0);
            Set(S::SecureMode, 0);
            // Job type and mode were both set to 0, so the values checked next can only come from
            // this event.
            EXPECT_EQ(1, Event(DOCUMENTEVENT_RESETDCPRE));
            EXPECT_EQ(2, holder_.accessor->GetInt(S::JobType));
            EXPECT_EQ(0, holder_.accessor->GetInt(S::KeepJob));
            EXPECT_EQ(c.secureMode, holder_.accessor->GetInt(S::SecureMode));
        }
        if (crypto_ != nullptr)
            FreeLibrary(crypto_);
        crypto_ = nullptr;
    }
}

TEST_F(SecurePrintHookTest, PathAtEveryPageTheCleanedNameAtTheJobsFirst)
{
    InstallCrypto();
    Set(S::JobType, 2);
    Set(S::SecureMode, 1);
    ASSERT_NE(0, holder_.SetString(S::JobName, u"Pay\"roll\x0D\x0A"));
    std::u16string path = driverFolder_ + u"ZBN36CRY.DLL";
    // The escape carries the whole path buffer, zero filled: 260 characters of two bytes are the
    // 520 bytes compared.
    path.resize(260, u'\0');
    const std::string pathBytes(reinterpret_cast<const char*>(path.data()), 520);
    for (UINT page = 0; page < 3; ++page) {
        record_.jobPages = page;
        if (page == 1) {
            EXPECT_EQ(1, Event(DOCUMENTEVENT_RESETDCPRE));   // a reset inside the job sends no name again
        }
        // Clearing after the reset leaves just what the page start itself sends.
        sent_.clear();
        EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTPAGE));
        // The name follows on page 0 only. The quote, carriage return and line feed each become a
        // space, giving 10 characters, and the length 11 includes the terminating zero.
        std::vector<SentEscape> expected = {{kPath, pathBytes}};
        if (page == 0)
            expected.push_back({kName, std::string("Pay roll  ", 11)});
        EXPECT_EQ(expected, sent_) << "page " << page;
    }
    // A job that is not secure names no plug-in; a printer that takes no name gets none.
    Set(S::SecureMode, 0);
    // Back at the first page, where a name would be due, so its absence is not merely down to the
    // page count.
    record_.jobPages = 0;
    supported_.clear();
    sent_.clear();
    Event(DOCUMENTEVENT_STARTPAGE);
    EXPECT_TRUE(sent_.empty());
}

TEST_F(SecurePrintHookTest, TheApplicationsJobNameIsBoundedAndCleaned)
{
    const struct {
        const char* name;
        int escape;
        std::u16string text;
        // Counts bytes, not characters: 6 bytes of "ABCDEFGH" are three characters, so "ABC" is
        // stored although the text goes on in memory.
        int cjInput;
        std::u16string stored;
    } cases[] = {
        {"whole name", 0x30006, u"Quarterly", 20, u"Quarterly"},
        {"quote and line end cleaned", 0x30006, u"A\"B\x0D\x0A@PJL", 20, u"A B  @PJL"},
        {"read only within its size", 0x30006, u"ABCDEFGH", 6, u"ABC"},
        {"cut to the setting's 32 characters", 0x30006, std::u16string(40, u'x'), 82, std::u16string(32, u'x')},
        {"no input: ignored", 0x30006, u"Other", 0, u"kept"},
        {"another escape: ignored", 0x30004, u"Other", 12, u"kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A known value in each round shows whether an ignored escape left the setting alone.
        ASSERT_NE(0, holder_.SetString(S::JobName, u"kept"));
        DOCEVENT_ESCAPE escape{c.escape, c.cjInput, const_cast<char16_t*>(c.text.c_str())};
        EXPECT_EQ(1, Event(DOCUMENTEVENT_ESCAPE, sizeof(escape), &escape));
        EXPECT_EQ(c.stored, std::u16string(holder_.accessor->GetString(S::JobName)));
    }
}

TEST_F(SecurePrintHookTest, TheCardGoesSealedToARawJobOrIntoTheParameters)
{
    InstallCrypto();
    InstallCard();
    Set(S::JobType, 2);
    Set(S::SecureMode, 2);
    const std::string sealed = Bytes(crypto_standin::Seal(card_standin::kCardData));

    StartJob(u"RAW", u"old=1;");
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
    // A RAW job gets the sealed card data by escape and keeps its parameters; the EMF job below
    // gets no escape and has the data put in front of its parameters.
    EXPECT_EQ(std::vector<SentEscape>({{kSealed, sealed}}), sent_);
    EXPECT_EQ(u"old=1;", Parameters());
    EXPECT_NE(std::string::npos, CardCalls().find("GetCardData driver=ZBN36 Colour Laser")) << CardCalls();
    EXPECT_NE(std::string::npos, CardCalls().find("ZBN36.INI room=33")) << CardCalls();
    // The printer handle has to be free of the first document before the second StartJob.
    EndDocPrinter(printer_);

    sent_.clear();
    StartJob(u"NT EMF 1.008", u"old=1;");
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
    EXPECT_TRUE(sent_.empty());
    // The length is encoded as four bytes, lowest first, so 16 would read "BAAAAAAA". The
    // initializer list keeps the zero bytes, which a C string would end at.
    const std::string size = {static_cast<char>(sealed.size()), 0, 0, 0};
    EXPECT_EQ(u"PWSZ=" + Letters(size) + u";ENCPW=" + Letters(sealed) + u";old=1;", Parameters());
}

TEST_F(SecurePrintHookTest, ACardThatCannotBeReadFailsTheJob)
{
    const struct {
        const char* name;
        const char* card;   // NULL: no card plug-in
    } cases[] = {
        {"no card", "card_standin_no_card.so"},
        {"more bytes than the buffer", "card_standin_overreport.so"},
        {"no card reader", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallCrypto();
        if (c.card != nullptr)
            InstallCard(c.card);
        else
            NameInIni(u"CARD_DLL", u"");
        Set(S::JobType, 2);
        Set(S::SecureMode, 2);
        // A password is already stored, so the checks show that the hook neither sends it in place
        // of the card data nor overwrites it.
        SetSealed({9, 9, 9});
        StartJob(u"RAW", nullptr);
        sent_.clear();
        EXPECT_EQ(DOCUMENTEVENT_FAILURE, Event(DOCUMENTEVENT_STARTDOCPOST));
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(std::string("\x09\x09\x09"), StoredSealed());   // nothing stored
        EndDocPrinter(printer_);
        job_ = 0;
        // Goes through pointers so that the members themselves become null; otherwise TearDown
        // would free the same modules again.
        for (HMODULE* module : {&crypto_, &card_}) {
            if (*module != nullptr)
                FreeLibrary(*module);
            *module = nullptr;
        }
    }
}

TEST_F(SecurePrintHookTest, ThePasswordPromptStartsFromTheStoredPassword)
{
    InstallCrypto();
    Set(S::JobType, 2);
    Set(S::SecureMode, 1);
    Set(S::AskPassword, 1);
    SetSealed(crypto_standin::Seal("4711"));
    Set(S::EncryptedPasswordLength, 100000);   // clamped to the stored field
    StartJob(u"RAW", nullptr);
    EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
    const std::string calls = CryptoCalls();
    // The plug-in receives the full 255 byte field, padding included, and the prompt still starts
    // with 4711.
    EXPECT_NE(std::string::npos, calls.find("DecryptPassword length=255 room=12")) << calls;
    EXPECT_NE(std::string::npos, calls.find("DispPasswordUI preset=4711")) << calls;
    const std::string sealed = Bytes(crypto_standin::Seal(crypto_standin::kPromptPassword));
    EXPECT_EQ(sealed, StoredSealed());
    EXPECT_EQ(std::vector<SentEscape>({{kSealed, sealed}}), sent_);
}

TEST_F(SecurePrintHookTest, TheJobNameAskedAtPrintTimeGoesEscapedIntoTheParameters)
{
    // The prompt's controls answer through the library's registered handlers.
    ClearRegistries();
    // Registration starts from empty registries, and they are emptied again at the end so that
    // nothing registered here reaches another test.
    ASSERT_TRUE(RegisterControlTypes());
    ASSERT_TRUE(RegisterExtensions());
    Set(S::JobType, 2);
    Set(S::SecureMode, 0);
    Set(S::AskJobName, 1);
    // In the parameters a backslash becomes \0, a space \2, an equals sign \3 and a semicolon \4,
    // so a name cannot end its own field or start another. "=1;" thus reads "\31\4". The closing
    // quote is first cleaned to a space and then written as \2.
    const struct {
        const char* what;
        const char16_t* datatype;
        bool ok;
        const char16_t* name;
        const char16_t* parameters;
    } rows[] = {
        {"EMF job", u"NT EMF 1.008", true, u"Pay day=1;\\x\"", u"JOBNAME=Pay\\2day\\31\\4\\0x\\2;old=1;"},
        {"RAW job: the name goes by escape", u"RAW", true, u"Forms", u"old=1;"},
        {"cancelled: nothing changes", u"NT EMF 1.008", false, u"Draft", u"old=1;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(0, holder_.SetString(S::JobName, u"Draft"));
        StartJob(row.datatype, u"old=1;");
        std::u16string preset;
        // The prompt runs inside Event, so the script has to be in place before the call.
        host::ScriptNextDialog([&](HWND dialog) {
            WCHAR text[64] = {};
            GetWindowTextW(host::FindControl(dialog, 1259), text, 64);
            preset = text;
            host::UserType(host::FindControl(dialog, 1259), row.name);
            row.ok ? host::UserPressOk(dialog) : host::UserPressCancel(dialog);
        });
        // Cancelling the name prompt still returns 1 and the job goes on, unlike a card that
        // cannot be read.
        EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
        EXPECT_EQ(u"Draft", preset);
        EXPECT_EQ(std::u16string(row.parameters), Parameters());
        // Only the first row's name starts with 'P' and needs cleaning; "Forms" is stored as
        // typed, and a cancelled prompt keeps "Draft".
        const std::u16string cleaned = row.ok && row.name[0] == u'P' ? u"Pay day=1;\\x " : row.ok ? row.name : u"Draft";
        EXPECT_EQ(cleaned, std::u16string(holder_.accessor->GetString(S::JobName)));
        EndDocPrinter(printer_);
        job_ = 0;
    }
    ClearRegistries();
}

TEST_F(SecurePrintHookTest, OtherJobsHandNothingOver)
{
    InstallCrypto();
    // One RAW job serves all the cases, since none may change it; TearDown ends it.
    StartJob(u"RAW", u"old=1;");
    const struct {
        INT jobType;
        INT secureMode;
        INT askPassword;
    } cases[] = {{0, 1, 1}, {2, 1, 0}, {2, 0, 0}, {1, 2, 0}};
    // Each case misses one condition: a job type other than 2, a password that is not to be asked
    // for, or no secure mode. The last has the card's mode but the wrong job type.
    for (const auto& c : cases) {
        Set(S::JobType, c.jobType);
        Set(S::SecureMode, c.secureMode);
        Set(S::AskPassword, c.askPassword);
        sent_.clear();
        EXPECT_EQ(1, Event(DOCUMENTEVENT_STARTDOCPOST));
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(u"old=1;", Parameters());
    }
}

}  // namespace
