// The version resource of a module file: the rendering library's own block read as the job
// header reads it, the size protocol and errors, the cut buffer, and damaged trees.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// The resource type the planted files use for their version block. The lookup also wants id 1
// under this type: the same block under id 2 is not found.
constexpr WORD kVersionType = 16;
// Buffers are filled with this before a call. A byte that still holds it afterwards is taken as
// not written.
constexpr BYTE kPoison = 0xCC;
constexpr char16_t kLibrary[] = u"C:\\Drivers\\ZBN36WRM.DLL";
// The table name is eight hex digits, language then code page: 0000 and 04b0. It matches the
// {0x0000, 0x04B0} pair that the library's Translation value holds.
constexpr char16_t kProductName[] = u"\\StringFileInfo\\000004b0\\ProductName";

// One node of a VS_VERSIONINFO tree, encoded as resource compilers lay it out.
struct VersionNode {
    std::u16string key;
    WORD type = 1;                 // 1: text (wValueLength in WCHARs), 0: binary
    std::vector<BYTE> value;
    // Kept apart from value.size() because its unit depends on the type: "Alpha" with its NUL is 6
    // here but 12 bytes in value. Encode writes it as given, so whoever builds a node must keep
    // the two in step.
    WORD valueLength = 0;
    std::vector<VersionNode> children;
};

// Low byte first, the order in which the resource stores its words and UTF-16 units.
void PutWord(std::vector<BYTE>& out, WORD value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

// Pads relative to the start of `out`, not of the final block. That is enough because a node is
// always appended at a multiple of 4, so its inner offsets stay aligned after nesting.
void Align4(std::vector<BYTE>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Builds a node as header, key with NUL, padding, value and then the children, each encoded by
// recursion. Text(u"ProductVersion", u"4.5") takes 6 + 30 + 8 = 44 bytes, with no padding needed
// after the key.
std::vector<BYTE> Encode(const VersionNode& node)
{
    // Room for the three header words. The length is known only once the children are in, so the
    // header is filled in at the end.
    std::vector<BYTE> out(6, 0);
    for (char16_t c : node.key)
        PutWord(out, c);
    PutWord(out, 0);
    Align4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        // Padding goes before a child, so it counts towards the parent's length and not towards
        // that of the preceding child. Nothing is padded after the last one, and a block therefore
        // ends exactly with its last value.
        Align4(out);
        std::vector<BYTE> bytes = Encode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Covers the node with all its children. The field is a WORD, so a node must stay below 64 KB.
    WORD length = static_cast<WORD>(out.size());
    memcpy(out.data(), &length, 2);
    memcpy(out.data() + 2, &node.valueLength, 2);
    memcpy(out.data() + 4, &node.type, 2);
    return out;
}

// The length counts WCHARs including the NUL, so "4.5" gives 4 while the value holds 8 bytes.
VersionNode Text(const std::u16string& key, const std::u16string& text)
{
    VersionNode node{key, 1, {}, static_cast<WORD>(text.size() + 1), {}};
    for (char16_t c : text)
        PutWord(node.value, c);
    PutWord(node.value, 0);
    return node;
}

// The root's value is binary, so its length is in bytes: the 52 of VS_FIXEDFILEINFO. Without
// children the encoded root is 92 bytes, 40 for header and padded key plus the 52.
VersionNode Root(std::vector<VersionNode> children)
{
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwFileVersionMS = 0x00020003;
    VersionNode root{u"VS_VERSION_INFO", 0, {}, sizeof(fixed), std::move(children)};
    root.value.resize(sizeof(fixed));
    memcpy(root.value.data(), &fixed, sizeof(fixed));
    return root;
}

// A block with one string table "040904b0" holding the given strings.
std::vector<BYTE> Block(std::vector<VersionNode> strings)
{
    VersionNode table{u"040904b0", 1, {}, 0, std::move(strings)};
    // The table and StringFileInfo nodes only hold children, hence their value length of 0.
    return Encode(Root({VersionNode{u"StringFileInfo", 1, {}, 0, {table}}}));
}

class VersionInfoTest : public HostTest {
protected:
    // Writes through the host's mapping from Windows to Linux paths. The parent folders come first
    // because ofstream does not create them, and an existing file is replaced.
    void Plant(const std::u16string& windowsPath, const std::vector<BYTE>& bytes)
    {
        std::filesystem::path target = host::LinuxPathOf(windowsPath);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The whole block of a file, through the two calls.
    std::vector<BYTE> ReadBlock(const std::u16string& file)
    {
        // Starts nonzero so that the 0 expected below must have been written by the call.
        DWORD handle = 0xCCCCCCCC;
        DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        EXPECT_EQ(0u, handle);
        std::vector<BYTE> block(size);
        // Either call failing gives an empty vector, which is how callers recognise a failure.
        if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
            block.clear();
        return block;
    }

    // Reads up to the first NUL and ignores the reported length, so callers check `length` on
    // their own. Use it for text values only, since a binary value need not end in a NUL.
    static std::u16string QueryText(const std::vector<BYTE>& block, const char16_t* path, UINT* length)
    {
        LPVOID value = nullptr;
        if (!VerQueryValueW(block.data(), path, &value, length))
            return u"<none>";
        return std::u16string(static_cast<const WCHAR*>(value));
    }
};

TEST_F(VersionInfoTest, TheRenderingLibraryCarriesItsProductNameAndVersion)
{
    PlaceFile(ZBN36_RENDER_LIBRARY, kLibrary);
    HMODULE module = LoadLibraryW(kLibrary);
    ASSERT_NE(nullptr, module) << GetLastError();
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);   // the path the driver asks by
    // Loading the library above may have left requests in the list. Clearing it here makes the
    // later check cover the version calls alone.
    host::ClearModuleLoadRequests();

    std::vector<BYTE> block = ReadBlock(path);
    ASSERT_FALSE(block.empty()) << GetLastError();
    EXPECT_TRUE(host::ModuleLoadRequests().empty());   // read from the file, nothing loaded

    UINT length = 0;
    EXPECT_EQ(u"ZBN36 Colour Laser", QueryText(block, kProductName, &length));
    EXPECT_EQ(19u, length);   // characters with the NUL
    EXPECT_EQ(u"1.0.0.0", QueryText(block, u"\\StringFileInfo\\000004b0\\ProductVersion", &length));
    EXPECT_EQ(u"1.0.0.0", QueryText(block, u"\\StringFileInfo\\000004B0\\fileversion", &length));   // any case

    // The query returns a pointer into `block` and not a copy, so the block has to stay alive
    // while the value is read.
    LPVOID value = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, value, sizeof(fixed));
    EXPECT_EQ(VS_FFI_SIGNATURE, fixed.dwSignature);
    EXPECT_EQ(0x00010000u, fixed.dwProductVersionMS);
    EXPECT_EQ(VFT_DRV, fixed.dwFileType);
    EXPECT_EQ(VFT2_DRV_PRINTER, fixed.dwFileSubtype);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(4u, length);   // bytes: one {language, code page} pair
    WORD pair[2];
    memcpy(pair, value, sizeof(pair));
    EXPECT_EQ(0x0000, pair[0]);
    EXPECT_EQ(0x04B0, pair[1]);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(VersionInfoTest, FilesWithoutAVersionBlockReportWhy)
{
    // Only the identification bytes are set: magic, 64-bit, little-endian, version 1. The other
    // header fields stay zero, so the object names no sections.
    std::vector<BYTE> bareElf(64, 0);
    const BYTE ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bareElf.begin());
    Plant(u"C:\\Files\\text.dll", std::vector<BYTE>(100, 'x'));
    Plant(u"C:\\Files\\bare.dll", bareElf);
    // These three files fail at successive steps of the lookup: no resource of the version type,
    // the type without id 1, and a found resource of 4 bytes where a node header needs 6.
    Plant(u"C:\\Files\\strings.dll", BuildRes({{6, 1, 0x0409, StringBlock({u"a"})}}));
    Plant(u"C:\\Files\\otherid.dll", BuildRes({{kVersionType, 2, 0, Block({})}}));
    Plant(u"C:\\Files\\stub.dll", BuildRes({{kVersionType, 1, 0, {1, 2, 3, 4}}}));
    struct Case {
        const char16_t* file;
        DWORD error;
    };
    const Case cases[] = {
        {u"C:\\Files\\missing.dll", ERROR_FILE_NOT_FOUND},
        {u"C:\\NoFolder\\missing.dll", ERROR_PATH_NOT_FOUND},
        {u"C:\\Files", ERROR_ACCESS_DENIED},
        {u"C:\\Files\\text.dll", ERROR_BAD_EXE_FORMAT},
        {u"C:\\Files\\bare.dll", ERROR_RESOURCE_DATA_NOT_FOUND},   // an ELF object without resources
        {u"C:\\Files\\strings.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"C:\\Files\\otherid.dll", ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"C:\\Files\\stub.dll", ERROR_RESOURCE_DATA_NOT_FOUND},   // shorter than a node header
        {u"", ERROR_INVALID_PARAMETER},
    };
    // Both calls must give the same reason for a file. The size call also has to zero the handle,
    // and the data call must leave the whole buffer alone.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        DWORD handle = 0xCCCCCCCC;
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(0u, GetFileVersionInfoSizeW(cases[i].file, &handle));
        EXPECT_EQ(cases[i].error, GetLastError());
        EXPECT_EQ(0u, handle);
        BYTE buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), kPoison);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(GetFileVersionInfoW(cases[i].file, 0, sizeof(buffer), buffer));
        EXPECT_EQ(cases[i].error, GetLastError());
        EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](BYTE b) { return b == kPoison; }));
    }
}

TEST_F(VersionInfoTest, AShortBufferGetsTheBlockCutAndTheWalkStaysInsideIt)
{
    // This block is 240 bytes long, and its last string node takes 44 of them. The cut before the
    // last string therefore falls at byte 196.
    std::vector<BYTE> expected = Block({Text(u"ProductName", u"Alpha"), Text(u"ProductVersion", u"4.5")});
    Plant(u"C:\\Files\\mod.dll", BuildRes({{kVersionType, 1, 0, expected}}));
    const DWORD size = GetFileVersionInfoSizeW(u"C:\\Files\\mod.dll", nullptr);
    ASSERT_EQ(expected.size(), size);
    const std::vector<BYTE> lastNode = Encode(Text(u"ProductVersion", u"4.5"));
    struct Case {
        DWORD given;
        BOOL ok;
        bool versionFound;   // the last string survives the cut
    };
    const Case cases[] = {
        {5, FALSE, false},                                         // not even the root header
        {6, TRUE, false},
        {static_cast<DWORD>(size - lastNode.size()), TRUE, false},  // cut before the last string
        {size - 1, TRUE, false},                                   // cut inside its NUL
        {size, TRUE, true},
        {size + 16, TRUE, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The spare 32 bytes lie beyond the largest size given, size + 16, so writes past the
        // block show up as lost poison.
        std::vector<BYTE> buffer(size + 32, kPoison);
        SetLastError(0xDEADBEEF);
        ASSERT_EQ(cases[i].ok, GetFileVersionInfoW(u"C:\\Files\\mod.dll", 0, cases[i].given, buffer.data()));
        if (!cases[i].ok) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            EXPECT_EQ(kPoison, buffer[0]);
            continue;
        }
        const size_t copied = std::min<size_t>(cases[i].given, size);
        EXPECT_TRUE(std::all_of(buffer.begin() + copied, buffer.end(), [](BYTE b) { return b == kPoison; }));
        // The root's length field is the one part that differs from the file: it holds the number
        // of bytes copied, 196 for the cut before the last string. VerQueryValueW takes no buffer
        // size, so this field is what tells it where to stop.
        WORD rootLength;
        memcpy(&rootLength, buffer.data(), 2);
        EXPECT_EQ(copied, rootLength);
        // Skips the two length bytes just checked. Everything after them must be the file's bytes
        // unchanged.
        EXPECT_EQ(0, memcmp(buffer.data() + 2, expected.data() + 2, copied - 2));
        UINT length = 0;
        // At size - 1 the node is nearly whole, but half of its final NUL is gone, so the text
        // does not end inside the block and is not found.
        EXPECT_EQ(cases[i].versionFound ? u"4.5" : u"<none>",
                  QueryText(buffer, u"\\StringFileInfo\\040904b0\\ProductVersion", &length));
    }
}

TEST_F(VersionInfoTest, QueriesFindOnlySoundNodes)
{
    std::vector<BYTE> good = Block({Text(u"ProductName", u"Alpha"), VersionNode{u"Comments", 1, {}, 0, {}}});
    std::vector<BYTE> unterminated = Block({Text(u"ProductName", u"Alpha")});
    // The value's NUL becomes 'Z': the text no longer ends inside its node.
    unterminated[unterminated.size() - 2] = 'Z';
    std::vector<BYTE> overlong = Block({Text(u"ProductName", u"Alpha")});
    // The root takes 92 bytes and the StringFileInfo header with its key 36, so the table's length
    // field is at offset 128.
    const size_t tableAt = Encode(Root({})).size() + 4 + 32;   // root, StringFileInfo header "StringFileInfo\0"
    WORD huge = 0x7FFF;
    memcpy(overlong.data() + tableAt, &huge, 2);               // the table claims more than its parent
    std::vector<BYTE> wrongRoot = good;
    // Byte 6 is the first one after the header, the low byte of the key's 'V'. With that changed
    // even the root query must fail, although the rest of the tree is intact.
    wrongRoot[6] = 'W';
    struct Case {
        const std::vector<BYTE>* block;
        const char16_t* path;
        BOOL ok;
        UINT length;
    };
    const Case cases[] = {
        {&good, kProductName, FALSE, 0},                                          // another table
        {&good, u"\\StringFileInfo\\040904b0\\ProductName", TRUE, 6},
        {&good, u"StringFileInfo\\040904b0\\ProductName", TRUE, 6},               // leading '\' optional
        {&good, u"\\StringFileInfo\\040904b0\\Comments", TRUE, 0},               // a name without a value
        {&good, u"\\StringFileInfo\\040904b0\\ProductNam", FALSE, 0},
        {&good, u"\\VarFileInfo\\Translation", FALSE, 0},
        {&good, u"\\", TRUE, sizeof(VS_FIXEDFILEINFO)},
        {&good, u"", TRUE, sizeof(VS_FIXEDFILEINFO)},
        {&unterminated, u"\\StringFileInfo\\040904b0\\ProductName", FALSE, 0},
        {&overlong, u"\\StringFileInfo\\040904b0\\ProductName", FALSE, 0},
        {&wrongRoot, u"\\", FALSE, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        LPVOID value = nullptr;
        // Starts as a value no case expects, so a length the call did not write fails the
        // comparison.
        UINT length = 0xCCCC;
        ASSERT_EQ(cases[i].ok, VerQueryValueW(cases[i].block->data(), cases[i].path, &value, &length));
        if (!cases[i].ok)
            continue;
        EXPECT_EQ(cases[i].length, length);
        ASSERT_NE(nullptr, value);
        // An empty value still yields a pointer, and it must point to a NUL so that callers can
        // read it as an empty string.
        if (length == 0) {
            EXPECT_EQ(0, *static_cast<const WCHAR*>(value));
        }
    }
    LPVOID value = nullptr;
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(VerQueryValueW(good.data(), nullptr, &value, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(VersionInfoTest, AnInjectedFailureIsOutOfMemory)
{
    Plant(u"C:\\Files\\mod.dll", BuildRes({{kVersionType, 1, 0, Block({})}}));
    // The failure is set for the function of this name and is used up by one call: the same query
    // succeeds at the end of the test.
    host::InjectFailure("GetFileVersionInfoSizeW");
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(u"C:\\Files\\mod.dll", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_GT(GetFileVersionInfoSizeW(u"C:\\Files\\mod.dll", nullptr), 0u);
}

}  // namespace
