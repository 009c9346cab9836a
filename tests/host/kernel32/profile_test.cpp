// Private profile files as the driver reads its INI files: names ignoring case, blanks
// and quotes, defaults, the size protocol of values and lists, encodings, and writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Drives the private profile calls against real files in the host's file system and compares
// results, last errors and bytes. The reading tests encode one shared text, write it to one path
// and walk a table of lookups over it; the writing tests start from given bytes and compare the
// whole file afterwards. The fixture sets the ANSI code page first, because both the encoding
// helpers and the expected bytes depend on it. Byte strings are compared rather than decoded text,
// so a changed BOM or line end shows up.
constexpr char16_t kIni[] = u"C:\\Driver\\Model.ini";
// Fills buffers before a call, so a slot still holding it was not written.
constexpr WCHAR kPoison = 0xCCCC;
// Planted before a call to show whether the call set the last error itself, even when it set
// ERROR_SUCCESS.
constexpr DWORD kPlanted = 0xDEADBEEF;

// One file, written in each encoding by the tests; "Caf\u00e9" needs the code page.
const std::u16string kIniText =
    u"; settings of the model\r\n"
    u"[Paper]\r\n"
    u"Size = A4  \r\n"
    u"Name=\"  Letter Plus  \"\r\n"
    u"Quoted='single'\r\n"
    u"Half=\"unmatched\r\n"
    u"Empty=\r\n"
    u"Number=  -42xyz\r\n"
    u"Plus=+7\r\n"
    u"Hex=0x10\r\n"
    u"Big=4294967297\r\n"
    u"\r\n"
    u" [ Spaces Section ]  trailing\r\n"
    u"key = in spaces\r\n"
    u"[PAPER]\r\n"
    u"Size=a second section of the name is not read\r\n"
    u"[Other]\r\n"
    u";Size=commented\r\n"
    u"NoEquals line\r\n"
    u"Size=B5\r\n"
    u"Caf\u00e9=Cr\u00e8me";  // no line end at the end

// Replaces the file with exactly these bytes. CreateDirectoryW makes just the last folder of the
// path and its result is ignored, since the folder may exist already. The ASSERT leaves this
// helper but does not stop the test that called it.
void WriteBytes(const std::u16string& path, const std::string& bytes)
{
    std::u16string folder = path.substr(0, path.find_last_of(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Returns the raw bytes, BOM included, or "<missing>" when the file cannot be opened, which lets a
// table row expect that no file exists. It reads at most 65536 bytes, so longer files would
// compare as cut.
std::string ReadBytes(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(1 << 16, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// Writes the BOM and then the low byte of each unit before the high one: '[' (U+005B) becomes 5B
// 00.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string Encoded(const std::u16string& text, UINT codePage)
{
    // The first call measures and the second fills. The length is passed explicitly, so no NUL is
    // counted or written. U+00E9 takes two bytes, C3 A9, in UTF-8 but the single byte E9 in code
    // page 1252.
    int count = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string bytes(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), count, nullptr, nullptr);
    return bytes;
}

struct EncodingCase {
    const char* name;
    std::string bytes;
};

// Must run after SetUp, because CP_ACP stands for 1252 only once the fixture has set it.
std::vector<EncodingCase> EveryEncoding()
{
    return {{"UTF-16LE", Utf16Le(kIniText)},
            {"UTF-8 with a BOM", "\xEF\xBB\xBF" + Encoded(kIniText, CP_UTF8)},
            {"ANSI 1252", Encoded(kIniText, CP_ACP)}};
}

class Profile : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::SetAnsiCodePage(1252);
    }
};

// One lookup and its full outcome. size is nSize in WCHARs with room for the NUL, while expected
// leaves the NUL out, so its length is also the return value.
struct ValueCase {
    const char16_t* app;
    const char16_t* key;
    const char16_t* defaultText;
    DWORD size;
    std::u16string expected;
    DWORD lastError;
};

// The quoted name is 15 characters long: nSize 16 holds it with its NUL, 15 keeps 14 characters
// and reports ERROR_MORE_DATA, and 1 leaves just the NUL. A default loses its trailing blanks but
// keeps its leading ones. When a default is cut, as "abcdef" to "abc", the error remains
// ERROR_FILE_NOT_FOUND and not ERROR_MORE_DATA.
const ValueCase kValueCases[] = {
    {u"Paper", u"Size", u"dflt", 64, u"A4", ERROR_SUCCESS},
    {u"pApEr", u"SIZE", u"dflt", 64, u"A4", ERROR_SUCCESS},
    {u"Paper", u"Name", nullptr, 64, u"  Letter Plus  ", ERROR_SUCCESS},  // quotes keep the inner blanks
    {u"Paper", u"Quoted", nullptr, 64, u"single", ERROR_SUCCESS},
    {u"Paper", u"Half", nullptr, 64, u"\"unmatched", ERROR_SUCCESS},
    {u"Paper", u"Empty", u"dflt", 64, u"", ERROR_SUCCESS},  // present but empty: not the default
    {u"Paper", u"Missing", u"  dflt \t ", 64, u"  dflt", ERROR_FILE_NOT_FOUND},
    {u"Paper", u"Missing", nullptr, 64, u"", ERROR_FILE_NOT_FOUND},
    {u"NoSuchSection", u"Size", u"x", 64, u"x", ERROR_FILE_NOT_FOUND},
    {u"Spaces Section", u"KEY", nullptr, 64, u"in spaces", ERROR_SUCCESS},
    {u"Other", u"Size", nullptr, 64, u"B5", ERROR_SUCCESS},
    {u"Other", u";Size", u"none", 64, u"none", ERROR_FILE_NOT_FOUND},
    {u"Other", u"NoEquals line", u"none", 64, u"none", ERROR_FILE_NOT_FOUND},
    {u"Other", u"caf\u00c9", nullptr, 64, u"Cr\u00e8me", ERROR_SUCCESS},
    {u"Paper", u"Name", nullptr, 16, u"  Letter Plus  ", ERROR_SUCCESS},  // exactly fits with its NUL
    {u"Paper", u"Name", nullptr, 15, u"  Letter Plus ", ERROR_MORE_DATA},
    {u"Paper", u"Name", nullptr, 1, u"", ERROR_MORE_DATA},
    {u"Paper", u"Missing", u"abcdef", 4, u"abc", ERROR_FILE_NOT_FOUND},
};

TEST_F(Profile, ValuesInEveryEncoding)
{
    for (const EncodingCase& encoding : EveryEncoding()) {
        SCOPED_TRACE(encoding.name);
        WriteBytes(kIni, encoding.bytes);
        for (size_t i = 0; i < std::size(kValueCases); ++i) {
            SCOPED_TRACE(i);
            const ValueCase& row = kValueCases[i];
            // Four poisoned slots beyond nSize catch a write past the stated end.
            std::vector<WCHAR> buffer(row.size + 4, kPoison);
            SetLastError(kPlanted);
            DWORD copied = GetPrivateProfileStringW(row.app, row.key, row.defaultText, buffer.data(), row.size, kIni);
            EXPECT_EQ(row.lastError, GetLastError());
            // An ASSERT, because copied is used below as a length and an index into buffer.
            ASSERT_EQ(row.expected.size(), copied);
            EXPECT_EQ(row.expected, std::u16string(buffer.data(), copied));
            EXPECT_EQ(0, buffer[copied]);
            for (size_t k = row.size; k < buffer.size(); ++k)
                EXPECT_EQ(kPoison, buffer[k]) << "written past nSize at " << k;
        }
    }
}

TEST_F(Profile, AMissingFileGivesTheDefault)
{
    // A plain missing file, a path through another folder, and a bare name without a folder must
    // behave alike.
    const char16_t* paths[] = {u"C:\\Driver\\Absent.ini", u"C:\\NoFolder\\Absent.ini", u"Absent.ini"};
    for (size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(i);
        const char16_t* path = paths[i];
        WCHAR buffer[16];
        SetLastError(kPlanted);
        EXPECT_EQ(3u, GetPrivateProfileStringW(u"A", u"b", u"dfl", buffer, 16, path));
        EXPECT_EQ(u"dfl", std::u16string(buffer));
        // Which error is set is left open; the call just has to replace the planted one.
        EXPECT_NE(kPlanted, GetLastError());
        EXPECT_EQ(9u, GetPrivateProfileIntW(u"A", u"b", 9, path));
    }
}

// One list request with a NULL key. returned does not count the list's last NUL, nor, when the
// list is cut, the NUL that ends the cut name.
struct ListCase {
    const char16_t* app;  // NULL lists the sections
    DWORD size;
    std::u16string expected;  // with its NULs, without the list's last NUL
    DWORD returned;
};

// The three section names take 6 + 15 + 6 = 27 WCHARs with their NULs, so 28 holds the list and
// its last NUL. At nSize 27 the text is cut to 25 characters, ending in "Othe", and two NULs fill
// slots 25 and 26. The second [PAPER] adds neither a section name nor keys, and comments and lines
// without '=' are not listed.
const ListCase kListCases[] = {
    {nullptr, 64, std::u16string(u"Paper\0Spaces Section\0Other\0", 27), 27},
    {nullptr, 28, std::u16string(u"Paper\0Spaces Section\0Other\0", 27), 27},  // exactly fits
    {nullptr, 27, std::u16string(u"Paper\0Spaces Section\0Othe\0", 26), 25},   // cut: nSize - 2
    {nullptr, 9, std::u16string(u"Paper\0S\0", 8), 7},
    {nullptr, 2, std::u16string(u"\0", 1), 0},
    {u"paper", 128, std::u16string(u"Size\0Name\0Quoted\0Half\0Empty\0Number\0Plus\0Hex\0Big\0", 48), 48},
    {u"Other", 64, std::u16string(u"Size\0Caf\u00e9\0", 10), 10},
    {u"Missing", 64, std::u16string(), 0},
};

TEST_F(Profile, SectionAndKeyListsEndInTwoNuls)
{
    WriteBytes(kIni, Utf16Le(kIniText));
    for (size_t i = 0; i < std::size(kListCases); ++i) {
        SCOPED_TRACE(i);
        const ListCase& row = kListCases[i];
        std::vector<WCHAR> buffer(row.size + 4, kPoison);
        DWORD copied = GetPrivateProfileStringW(row.app, nullptr, u"unused", buffer.data(), row.size, kIni);
        EXPECT_EQ(row.returned, copied);
        // Takes one WCHAR more than expected, so the comparison also covers the NUL that closes
        // the list.
        std::u16string list(buffer.data(), row.expected.size() + 1);
        EXPECT_EQ(row.expected + u'\0', list);
        for (size_t k = row.size; k < buffer.size(); ++k)
            EXPECT_EQ(kPoison, buffer[k]) << "written past nSize at " << k;
    }
}

TEST_F(Profile, IntegersAreSignedDecimalPrefixes)
{
    struct IntCase {
        const char16_t* key;
        UINT expected;
    };
    const IntCase cases[] = {
        {u"Number", static_cast<UINT>(-42)},  // blanks, sign, digits up to the first other character
        {u"Plus", 7u},
        {u"Hex", 0u},       // no hexadecimal: "0" then 'x'
        {u"Big", 1u},       // 4294967297 wraps to 32 bits
        {u"Size", 0u},      // "A4" has no leading digits
        {u"Empty", 77u},    // empty gives the default
        {u"Missing", 77u},
    };
    WriteBytes(kIni, Utf16Le(kIniText));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].expected, GetPrivateProfileIntW(u"Paper", cases[i].key, 77, kIni));
    }
    // The default passes through unchanged as 32 bits: -5 comes back as 0xFFFFFFFB.
    EXPECT_EQ(static_cast<UINT>(-5), GetPrivateProfileIntW(u"Paper", u"Missing", -5, kIni));
}

// File contents before and after one write, as bytes. A NULL value deletes the key, and a NULL key
// deletes the section.
struct WriteCase {
    const char* name;
    std::string before;  // "" = no file
    const char16_t* app;
    const char16_t* key;
    const char16_t* value;
    std::string after;
};

// A new key goes in ahead of the blank line that ends its section, and the section is found
// although its case differs. Replacing a key rewrites the whole line, so "  X = 1" becomes "X=9"
// without its blanks. When the last line has no line end, one is added before the new section, or
// "[C]" would join "x=1". Values take the file's encoding: U+00DC is written as DC in an ANSI
// file, and U+00E9 as C3 A9 in a UTF-8 one.
const WriteCase kWriteCases[] = {
    {"new key after the section's last entry", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", u"a", u"z", u"\u00dcn\u00ef",
     "[A]\r\nx=1\r\nz=\xDCn\xEF\r\n\r\n[B]\r\ny=2\r\n"},
    {"replace keeps the key's spelling", "[A]\r\n  X = 1\r\n", u"A", u"x", u"9", "[A]\r\nX=9\r\n"},
    {"new section at the end", "[A]\r\nx=1", u"C", u"k", u"v", "[A]\r\nx=1\r\n[C]\r\nk=v\r\n"},
    {"delete a key", "[A]\r\nx=1\r\ny=2\r\n", u"A", u"X", nullptr, "[A]\r\ny=2\r\n"},
    {"delete every section of the name", "[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n", u"A", nullptr, nullptr,
     "[B]\r\n"},
    {"UTF-8 stays UTF-8", "\xEF\xBB\xBF[A]\r\n", u"A", u"k", u"\u00e9", "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9\r\n"},
    {"a new file is UTF-16LE", "", u"S", u"k", u"v", Utf16Le(u"[S]\r\nk=v\r\n")},
    {"deleting from no file makes none", "", u"S", u"k", nullptr, "<missing>"},
};

TEST_F(Profile, WritesRewriteTheFileInItsEncoding)
{
    for (const WriteCase& row : kWriteCases) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's file, which would otherwise be the starting point of rows
        // that begin with none.
        DeleteFileW(kIni);
        // Rows without a file still need the folder, since writing into an absent folder fails
        // with ERROR_PATH_NOT_FOUND.
        if (!row.before.empty())
            WriteBytes(kIni, row.before);
        else
            CreateDirectoryW(u"C:\\Driver", nullptr);
        EXPECT_TRUE(WritePrivateProfileStringW(row.app, row.key, row.value, kIni));
        EXPECT_EQ(row.after, ReadBytes(kIni));
    }
}

TEST_F(Profile, ABareNameIsInTheWindowsFolder)
{
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"Bare.ini"));
    EXPECT_EQ(Utf16Le(u"[S]\r\nk=v\r\n"), ReadBytes(u"C:\\Windows\\Bare.ini"));
    WCHAR buffer[8];
    // Reading by the same bare name in capitals must reach the file written above; 1 is the length
    // of "v".
    EXPECT_EQ(1u, GetPrivateProfileStringW(u"S", u"k", nullptr, buffer, 8, u"BARE.INI"));
}

TEST_F(Profile, WriteFailures)
{
    struct FailureCase {
        const char* name;
        const char16_t* app;
        const char16_t* path;
        DWORD lastError;
    };
    // The key and value are the same in both rows, so the section name or the path alone decides
    // the error.
    const FailureCase cases[] = {
        {"no section name", nullptr, kIni, ERROR_INVALID_PARAMETER},
        {"no folder", u"A", u"C:\\NoFolder\\x.ini", ERROR_PATH_NOT_FOUND},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        SetLastError(kPlanted);
        EXPECT_FALSE(WritePrivateProfileStringW(row.app, u"k", u"v", row.path));
        EXPECT_EQ(row.lastError, GetLastError());
    }
    // Makes the write below fail although its arguments and folder are of a kind that otherwise
    // works.
    host::InjectFailure("WritePrivateProfileStringW");
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", kIni));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // With no section, key or value the call succeeds, whereas a NULL section together with a key
    // was refused above.
    EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));  // a flush
}

}  // namespace
