// The secure job stream with the crypto plug-in stand-in installed in the driver folder:
// the golden stream and its decryption, the three initialisation forms and the password
// round trip, and the plug-ins that must fail the job without a byte of data in clear.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/devmode/devmode_holder.h"
#include "render/device/private_escape.h"
#include "render/output/commands.h"
#include "render/output/job_trailer.h"
#include "tests/plugins/crypto_standin.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

namespace standin = crypto_standin;

const std::string kUel = "\x1b%-12345X";
const std::string kClearHeader = kUel + "@PJL JOB NAME = \"secure\"\n";
constexpr const char* kFullPlugin = "crypto_standin.so";
constexpr const char* kPluginWithoutEx2 = "crypto_standin_no_ex2.so";
constexpr const char* kPluginWithoutUpdate = "crypto_standin_no_update.so";
constexpr INT kDeclaredLength = 20;   // SettingId::EncryptedPasswordLength before the job

std::string Plain(size_t n)
{
    std::string text;
    while (text.size() < n)
        text += "CONFIDENTIAL page data ";
    return text.substr(0, n);
}

std::string Encrypt(const std::string& plain, DWORD offset)
{
    std::string out = plain;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<BYTE>(out[i]) ^ standin::KeyAt(offset + static_cast<DWORD>(i)));
    return out;
}

std::string Frame(const std::string& location, const std::string& bytes, const std::string& summary = "")
{
    return "@PJL QELRESOURCEWRITE LOCATION=\"SecureJobAccessor:" + location + "\" SIZE=" +
           std::to_string(bytes.size()) + "\n" + bytes + summary + kUel;
}

// The job data back from the stream's write frames.
std::string DecryptFrames(const std::string& stream)
{
    const std::string header = "@PJL QELRESOURCEWRITE LOCATION=\"SecureJobAccessor:write\" SIZE=";
    std::string plain;
    for (size_t at = stream.find(header); at != std::string::npos; at = stream.find(header, at)) {
        at += header.size();
        const size_t lineEnd = stream.find('\n', at);
        const size_t size = std::stoul(stream.substr(at, lineEnd - at));
        plain += Encrypt(stream.substr(lineEnd + 1, size), static_cast<DWORD>(plain.size()));
        at = lineEnd + 1 + size;
    }
    return plain;
}

bool Contains(const std::string& log, const std::string& line)
{
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}

class SecureStreamTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        LivePdevTest::TearDown();
        for (HMODULE plugin : plugins_)
            FreeLibrary(plugin);
        plugins_.clear();
    }

    // The stand-in under a DLL name in the driver folder, named (or not) by the installed
    // capability INI; the test keeps its own reference so that the call log outlives the job's.
    void InstallPlugin(const char* file, const std::u16string& dllName = u"ZBN36CRY.DLL", bool named = true)
    {
        for (HMODULE plugin : plugins_)
            FreeLibrary(plugin);
        plugins_.clear();
        pluginPath_ = driverFolder_ + dllName;
        Place(file, pluginPath_);
        if (named) {
            ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", u"CryptoDll", dllName.c_str(),
                                                   (driverFolder_ + u"ZBN36.INI").c_str()));
        }
        HMODULE plugin = LoadLibraryW(pluginPath_.c_str());
        ASSERT_NE(nullptr, plugin);
        plugins_.push_back(plugin);
        calls_ = reinterpret_cast<standin::CallsProc>(GetProcAddress(plugin, "CryptoStandInCalls"));
        set_ = reinterpret_cast<standin::SetProc>(GetProcAddress(plugin, "CryptoStandInSet"));
        ASSERT_NE(nullptr, calls_);
        ASSERT_NE(nullptr, set_);
    }

    // A new file each time: a loaded module's file is never written over.
    void Place(const char* file, const std::u16string& path)
    {
        std::error_code ignored;
        std::filesystem::remove(host::LinuxPathOf(path), ignored);
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + file, path);
    }

    void StoreSealed(const std::vector<BYTE>& sealed)
    {
        std::vector<BYTE> field(255, 0);
        std::memcpy(field.data(), sealed.data(), sealed.size());
        ASSERT_EQ(1, pdev_->holder->accessor->Set(static_cast<INT>(SettingId::EncryptedPassword), field.data(),
                                                  static_cast<UINT>(field.size()), SettingType::Binary));
    }

    std::vector<BYTE> Sealed()
    {
        UINT size = 0;
        const BYTE* bytes = pdev_->holder->accessor->GetBinary(static_cast<INT>(SettingId::EncryptedPassword), &size);
        return bytes != nullptr ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>();
    }

    static std::vector<BYTE> Field(const std::vector<BYTE>& sealed)
    {
        std::vector<BYTE> field = sealed;
        field.resize(255, 0);
        return field;
    }

    void SendPath(const std::u16string& path)
    {
        const int bytes = static_cast<int>((path.size() + 1) * sizeof(char16_t));
        ASSERT_GT(ExtEscape(hdc_, static_cast<int>(PrivateEscape::CryptoPluginPath), bytes,
                            reinterpret_cast<LPCSTR>(path.c_str()), 0, nullptr),
                  0);
    }

    // A vector document whose next write starts the secure stream, as the job header leaves it.
    void StartSecureJob(INT mode, const std::u16string& path)
    {
        ASSERT_NE(nullptr, OpenDc());
        SetPdev(SettingId::SecureMode, mode);   // read by the document start
        StartDocument();
        if (HasFatalFailure())
            return;
        SetPdev(SettingId::SecureParam1, 7);
        SetPdev(SettingId::SecureParam2, 9);
        SetPdev(SettingId::KeepingTime, 5);
        SetPdev(SettingId::EncryptedPasswordLength, kDeclaredLength);
        StoreSealed(standin::Seal("secret"));
        summary_ = SummaryBytes();
        std::memcpy(pdev_->secureJob.clearHeader, kClearHeader.data(), kClearHeader.size());
        pdev_->secureJob.clearHeaderLength = static_cast<DWORD>(kClearHeader.size());
        if (!path.empty())
            SendPath(path);
        host::ClearModuleLoadRequests();
    }

    // The print summary as this PDEV writes it, taken from the spool buffer and given back.
    std::string SummaryBytes()
    {
        const DWORD fill = pdev_->spool.fill;
        pdev_->secureJob.passThrough = 1;
        WritePrePrintInfo(pdev_);
        pdev_->secureJob.passThrough = 0;
        std::string bytes(reinterpret_cast<const char*>(pdev_->spool.base) + fill, pdev_->spool.fill - fill);
        pdev_->spool.fill = fill;
        pdev_->spool.cursor = pdev_->spool.base + fill;
        return bytes;
    }

    std::string Calls() const { return calls_ != nullptr ? calls_() : ""; }

    void ExpectReleased()
    {
        EXPECT_EQ(nullptr, pdev_->secureJob.module);
        const CryptoProcs none{};
        EXPECT_EQ(0, std::memcmp(&none, &pdev_->secureJob.procs, sizeof(none)));
    }

    // Whatever reached the spooler or still waits for it.
    std::string Everything() { return JobBytes() + Pending(); }

    std::string StreamStart(INT mode) const
    {
        return kClearHeader + "@PJL QELAUXJOBINFO DATA=\"KeepingTime=00:05\"\r\n" +
               (mode == 2 ? "@PJL COMMENT ICCARDJOB\n" : "") + Frame("write_start", standin::kStartBytes);
    }

    std::vector<HMODULE> plugins_;
    std::u16string pluginPath_;
    standin::CallsProc calls_ = nullptr;
    standin::SetProc set_ = nullptr;
    std::string summary_;
};

TEST_F(SecureStreamTest, GoldenStreamDecryptsToThePlainData)
{
    InstallPlugin(kFullPlugin);
    StartSecureJob(1, pluginPath_);
    const std::string plain = Plain(5000);
    ASSERT_TRUE(Write(plain));
    EXPECT_EQ(904u, pdev_->secure.fill);
    EXPECT_EQ(0u, pdev_->secureJob.passThrough);
    EXPECT_TRUE(EndEncryptedJob(pdev_));
    const std::string stream = Stream();

    const std::string expected = StreamStart(1) + Frame("write", Encrypt(plain.substr(0, 4096), 0)) +
                                 Frame("write", Encrypt(plain.substr(4096), 4096)) +
                                 Frame("write_end", standin::kEndBytes, summary_) + "@PJL EOJ NAME = \"END\"\n" + kUel;
    EXPECT_STREAM(expected, stream);
    // The print summary goes out once, in clear, inside the closing frame.
    EXPECT_EQ(0u, summary_.find("@PJL COMMENT PREPRINTINFO : QTY="));
    EXPECT_EQ(stream.find("PREPRINTINFO : QTY="), stream.rfind("PREPRINTINFO : QTY="));
    EXPECT_EQ(plain, DecryptFrames(stream));
    EXPECT_EQ(std::string::npos, stream.find("CONFIDENTIAL"));
    EXPECT_EQ(nullptr, pdev_->secureJob.clearHeader);   // sent once, then given up

    EXPECT_EQ("CreateEncryption -> 1\n"
              "DecryptPassword length=20 room=255\n"
              "InitEncryption ctx=1 p1=7 p2=9 pw=secret zero=1\n"
              "EncryptPassword length=6 room=255\n"
              "UpdateEncryption ctx=1 length=4096\n"
              "UpdateEncryption ctx=1 length=904\n"
              "EndEncryption ctx=1\n"
              "DeleteEncryption ctx=1\n",
              Calls());
    ExpectReleased();
    EXPECT_EQ(std::vector<std::u16string>{pluginPath_}, host::ModuleLoadRequests());
}

// Which initialisation the plug-in gets, what it is given, and how the password is stored
// again; each row's plug-in is a file of its own, so that each starts a fresh log.
TEST_F(SecureStreamTest, InitialisationFormsAndPasswordRoundTrip)
{
    const std::vector<BYTE> secret = Field(standin::Seal("secret"));
    const std::vector<BYTE> cleared(255, 0);
    // A length past the field keeps the field's text, NULs included, and that is stored again.
    const std::vector<BYTE> secret12 = Field(standin::Seal(std::string("secret") + std::string(6, '\0')));
    const std::vector<BYTE> secret32 = Field(standin::Seal(std::string("secret") + std::string(26, '\0')));
    const struct {
        const char* name;
        INT mode;
        const char* plugin;
        std::vector<std::pair<const char*, int>> switches;
        const char* decryptLine;
        const char* initLine;
        INT lengthAfter;                  // SettingId::EncryptedPasswordLength
        const std::vector<BYTE>* sealedAfter;
    } rows[] = {
        {"password job", 1, kFullPlugin, {}, "DecryptPassword length=20 room=255",
         "InitEncryption ctx=1 p1=7 p2=9 pw=secret zero=1", kDeclaredLength, &secret},
        {"card job, 33-character form", 2, kFullPlugin, {}, "DecryptPassword length=20 room=255",
         "InitEncryptionEx2 ctx=1 mode=2 p1=7 p2=0 n=6 pw=secret zero=1", 7, &secret},
        {"card job without that form", 2, kPluginWithoutEx2, {}, "DecryptPassword length=255 room=255",
         "InitEncryptionEx ctx=1 p1=7 p2=9 n=6 pw=secret zero=1", 7, &secret},
        {"decrypted length past the 13-byte field", 2, kPluginWithoutEx2, {{"DecryptLength", 200}},
         "DecryptPassword length=255 room=255", "InitEncryptionEx ctx=1 p1=7 p2=9 n=12 pw=secret zero=1", 13,
         &secret12},
        {"decrypted length past the 33-byte field", 2, kFullPlugin, {{"DecryptLength", 1000}},
         "DecryptPassword length=20 room=255", "InitEncryptionEx2 ctx=1 mode=2 p1=7 p2=0 n=32 pw=secret zero=1", 33,
         &secret32},
        {"encrypted length past the field", 2, kFullPlugin, {{"EncryptLength", 1000}},
         "DecryptPassword length=20 room=255", "InitEncryptionEx2 ctx=1 mode=2 p1=7 p2=0 n=6 pw=secret zero=1", 255,
         &secret},
        {"no password recovered", 1, kFullPlugin, {{"FailDecryptPassword", 1}}, "DecryptPassword length=20 room=255",
         "InitEncryption ctx=1 p1=7 p2=9 pw= zero=1", kDeclaredLength, &cleared},
        {"password not stored again, password job", 1, kFullPlugin, {{"FailEncryptPassword", 1}},
         "DecryptPassword length=20 room=255", "InitEncryption ctx=1 p1=7 p2=9 pw=secret zero=1", kDeclaredLength,
         &cleared},
        {"password not stored again, card job", 2, kFullPlugin, {{"FailEncryptPassword", 1}},
         "DecryptPassword length=20 room=255", "InitEncryptionEx2 ctx=1 mode=2 p1=7 p2=0 n=6 pw=secret zero=1", 0,
         &secret},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Close();
        const std::string dll = "CRYPTO" + std::to_string(++file) + ".DLL";
        InstallPlugin(row.plugin, std::u16string(dll.begin(), dll.end()));
        for (const auto& [name, value] : row.switches)
            set_(name, value);
        StartSecureJob(row.mode, pluginPath_);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Write("job"));
        const std::string calls = Calls();
        EXPECT_TRUE(Contains(calls, row.decryptLine)) << calls;
        EXPECT_TRUE(Contains(calls, row.initLine)) << calls;
        EXPECT_EQ(row.lengthAfter, GetPdevSetting(pdev_, SettingId::EncryptedPasswordLength));
        EXPECT_EQ(*row.sealedAfter, Sealed());
        EXPECT_TRUE(EndEncryptedJob(pdev_));
        const std::string stream = Stream();
        EXPECT_STREAM(StreamStart(row.mode), stream.substr(0, StreamStart(row.mode).size()));
        EXPECT_EQ("job", DecryptFrames(stream));
    }
}

TEST_F(SecureStreamTest, EmptyPluginOutputWritesNoFrame)
{
    InstallPlugin(kFullPlugin);
    set_("ZeroOutput", 1);
    StartSecureJob(1, pluginPath_);
    ASSERT_TRUE(Write(Plain(5000)));
    EXPECT_TRUE(EndEncryptedJob(pdev_));
    EXPECT_STREAM(StreamStart(1) + Frame("write_end", standin::kEndBytes, summary_) + "@PJL EOJ NAME = \"END\"\n" + kUel,
                  Stream());
}

// The switch take-back never reaches into the encrypted stream: both switches are sent.
TEST_F(SecureStreamTest, LanguageSwitchesStayInTheEncryptedData)
{
    InstallPlugin(kFullPlugin);
    StartSecureJob(1, pluginPath_);
    SetHpgl2Mode(pdev_, TRUE);
    SetHpgl2Mode(pdev_, FALSE);
    EXPECT_TRUE(EndEncryptedJob(pdev_));
    EXPECT_STREAM("\x1b%0B\x1b%0A", DecryptFrames(Stream()));
}

// A plug-in that is missing, refused or incomplete fails the job: no data in clear, and a
// path other than the one the capability INI names is never loaded.
TEST_F(SecureStreamTest, UnusablePluginFailsTheJobWithNothingInClear)
{
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    const struct {
        const char* name;
        const char* plugin;
        bool named;                 // the capability INI names ZBN36CRY.DLL
        std::u16string requested;   // the escape's path; empty: none sent
        bool loaded;
    } rows[] = {
        {"a procedure missing", kPluginWithoutUpdate, true, folder + u"ZBN36CRY.DLL", true},
        {"no path sent", kFullPlugin, true, u"", false},
        {"a file the INI does not name", kFullPlugin, true, folder + u"OTHER.DLL", false},
        {"the INI names none", kFullPlugin, false, folder + u"ZBN36CRY.DLL", false},
        {"the named file by another way", kFullPlugin, true, folder + u"..\\3\\ZBN36CRY.DLL", false},
        {"the named file elsewhere", kFullPlugin, true, u"C:\\Temp\\ZBN36CRY.DLL", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Close();
        WritePrivateProfileStringW(u"ZBN36", u"CryptoDll", nullptr, (driverFolder_ + u"ZBN36.INI").c_str());
        InstallPlugin(row.plugin, u"ZBN36CRY.DLL", row.named);
        Place(kFullPlugin, folder + u"OTHER.DLL");
        StartSecureJob(1, row.requested);
        ASSERT_FALSE(HasFatalFailure());
        const std::string logBefore = Calls();
        EXPECT_FALSE(Write(Plain(5000)));
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
        EXPECT_EQ(0u, pdev_->secureJob.passThrough);
        EXPECT_FALSE(EndEncryptedJob(pdev_));
        EXPECT_FALSE(FlushSpool(pdev_));
        EXPECT_EQ(std::string::npos, Everything().find("CONFIDENTIAL"));
        EXPECT_EQ(logBefore, Calls());   // no procedure of the plug-in ran
        ExpectReleased();
        const std::vector<std::u16string> requests = host::ModuleLoadRequests();
        if (row.loaded) {
            EXPECT_EQ(std::vector<std::u16string>{folder + u"ZBN36CRY.DLL"}, requests);
        } else {
            EXPECT_TRUE(requests.empty()) << requests.size();
        }
    }
}

// The escape's path is compared ignoring case; the path loaded is the one built from the INI.
TEST_F(SecureStreamTest, PathComparedIgnoringCase)
{
    InstallPlugin(kFullPlugin);
    StartSecureJob(1, u"c:\\windows\\system32\\SPOOL\\drivers\\x64\\3\\zbn36cry.dll");
    ASSERT_TRUE(Write("job"));
    EXPECT_EQ(std::vector<std::u16string>{pluginPath_}, host::ModuleLoadRequests());
    EXPECT_TRUE(EndEncryptedJob(pdev_));
    EXPECT_EQ("job", DecryptFrames(Stream()));
}

TEST_F(SecureStreamTest, FailingPluginFailsTheJob)
{
    const struct {
        const char* name;
        const char* failure;
        bool writeFails;   // WriteSpool of two blocks' worth
    } rows[] = {
        {"block encryption", "FailUpdate", true},
        {"end of the stream", "FailEnd", false},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Close();
        const std::string dll = "FAIL" + std::to_string(++file) + ".DLL";
        InstallPlugin(kFullPlugin, std::u16string(dll.begin(), dll.end()));
        set_(row.failure, 1);
        StartSecureJob(1, pluginPath_);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(!row.writeFails, Write(Plain(5000)) != FALSE);
        EXPECT_EQ(0u, pdev_->secureJob.passThrough);
        EXPECT_FALSE(EndEncryptedJob(pdev_));
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
        EXPECT_TRUE(Contains(Calls(), "DeleteEncryption ctx=1"));   // the context is still given back
        ExpectReleased();
        EXPECT_EQ(std::string::npos, Everything().find("CONFIDENTIAL"));
        EXPECT_EQ(std::string::npos, Everything().find("write_end"));
    }
}

// Secure documents printed on a DC as an application does: each opens with its clear header
// and keeping time (a later document too: the first gave its buffer up when it was sent), and
// bytes for the printer sent before the first page go into the encrypted stream after the
// job header, never ahead of the clear header.
TEST_F(SecureStreamTest, EveryDocumentOfADcOpensWithItsClearHeader)
{
    InstallPlugin(kFullPlugin);
    Set(SettingId::SecureMode, 1);
    Set(SettingId::KeepingTime, 5);
    ASSERT_NE(nullptr, OpenDc());
    const std::string name = "secure";
    for (const bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough ? "second document, with pass-through bytes" : "first document");
        DOCINFOW doc = {sizeof(DOCINFOW), u"secure", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        SendPath(pluginPath_);
        ASSERT_GT(ExtEscape(hdc_, static_cast<int>(PrivateEscape::DocumentName), static_cast<int>(name.size()) + 1,
                            name.c_str(), 0, nullptr),
                  0);
        if (passThrough) {
            const char bytes[] = {3, 0, 'A', 'B', 'C'};
            ASSERT_EQ(1, ExtEscape(hdc_, PASSTHROUGH, sizeof(bytes), bytes, 0, nullptr));
        }
        ASSERT_GT(StartPage(hdc_), 0);
        ASSERT_GT(EndPage(hdc_), 0);
        ASSERT_GT(EndDoc(hdc_), 0);
        const std::string stream = JobBytes();
        EXPECT_STREAM(StreamStart(1), stream.substr(0, StreamStart(1).size()));
        const std::string plain = DecryptFrames(stream);
        // After the job header, ahead of the sheet's set-up (its paper source first).
        EXPECT_EQ(passThrough, plain.find("\x1b&l0SABC\x1b&l7H") != std::string::npos) << VisibleBytes(plain);
        EXPECT_EQ(std::string::npos, stream.find("ABC"));
    }
}

// The document start decides whether the job's data are encrypted: a setting changed
// afterwards moves no byte between the clear and the encrypted stream, and the raster
// path is never encrypted.
TEST_F(SecureStreamTest, TheDocumentStartDecidesTheStream)
{
    const struct {
        const char* name;
        INT modeAtStart;
        INT rasterAtStart;
        INT modeAfter;
        bool encrypted;
    } rows[] = {
        {"secure vector job", 1, 0, 1, true},
        {"secure mode cleared after the start", 1, 0, 0, true},
        {"secure mode set after the start", 0, 0, 1, false},
        {"secure raster job", 1, 1, 1, false},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Close();
        const std::string dll = "START" + std::to_string(++file) + ".DLL";
        InstallPlugin(kFullPlugin, std::u16string(dll.begin(), dll.end()));
        ASSERT_NE(nullptr, OpenDc());
        SetPdev({{SettingId::SecureMode, row.modeAtStart}, {SettingId::RasterMode, row.rasterAtStart}});
        StartDocument();
        ASSERT_FALSE(HasFatalFailure());
        SendPath(pluginPath_);
        SetPdev(SettingId::SecureMode, row.modeAfter);
        const std::string plain = Plain(100);
        ASSERT_TRUE(Write(plain));
        EXPECT_TRUE(EndEncryptedJob(pdev_));
        const std::string stream = Stream();
        if (row.encrypted) {
            EXPECT_EQ(plain, DecryptFrames(stream));
            EXPECT_EQ(std::string::npos, stream.find("CONFIDENTIAL"));
        } else {
            EXPECT_STREAM(plain, stream);
            EXPECT_EQ("", Calls());
        }
    }
}

// After ResetDC inside a document the new PDEV's restart of that document holds the decision.
TEST_F(SecureStreamTest, AResetPdevKeepsTheDocumentsStream)
{
    for (const INT mode : {0, 1}) {
        SCOPED_TRACE(mode);
        DevmodeHolder devmode;
        ASSERT_TRUE(devmode.Init(printer_, info_, nullptr));
        ASSERT_NE(0, devmode.SetInt(static_cast<INT>(SettingId::SecureMode), mode));
        HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, devmode.devmode);
        ASSERT_NE(nullptr, hdc);
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"reset";
        ASSERT_GT(StartDocW(hdc, &doc), 0);
        EXPECT_EQ(static_cast<DWORD>(mode), PdevOfDc(hdc)->secureJob.streamOn);
        ASSERT_EQ(hdc, ResetDCW(hdc, devmode.devmode));
        EXPECT_EQ(static_cast<DWORD>(mode), PdevOfDc(hdc)->secureJob.streamOn);
        EXPECT_EQ(static_cast<DWORD>(mode), PdevOfDc(hdc)->secureJob.startPending);
        AbortDoc(hdc);
        EXPECT_TRUE(DeleteDC(hdc));
        devmode.Free();
    }
}

// Nothing secure happens outside a secure job.
TEST_F(SecureStreamTest, ClearJobIgnoresTheEncryption)
{
    InstallPlugin(kFullPlugin);
    OpenDocument();
    SendPath(pluginPath_);
    host::ClearModuleLoadRequests();
    EXPECT_TRUE(BeginEncryptedJob(pdev_));
    EXPECT_TRUE(Write("plain"));
    EXPECT_TRUE(EndEncryptedJob(pdev_));
    EXPECT_STREAM("plain", Stream());
    EXPECT_TRUE(host::ModuleLoadRequests().empty());
    EXPECT_EQ("", Calls());
}

}  // namespace
