// Resources of ELF modules: the rendering library carries its compiled resources in a
// ".rsrc" section; a damaged section table gives no resources and no crash.
#include "host/testing.h"
#include "tests/support/host_fixture.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Checks that resources can be found, measured, loaded and read as strings from an ELF shared
// library, whether it is loaded as a module or opened as a data file. Two tests place the library
// under a Windows path and pass the module handle to one shared helper, so both ways are held to
// the same bytes. The third reads the library straight from disk, locates the header of its
// resource section and breaks one thing at a time in a fresh copy. Such a copy must still open as
// data, but a resource lookup in it must return null.
constexpr WORD kModuleInfoType = 256;
constexpr WORD kModuleInfoId = 1;
constexpr WORD kModuleNameString = 1;

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ElfResourcesTest : public HostTest {
protected:
    // The module's own resources, read through the Windows calls a driver uses.
    static void ExpectRenderResources(HMODULE module)
    {
        HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kModuleInfoId), MAKEINTRESOURCEW(kModuleInfoType));
        ASSERT_NE(nullptr, info);
        // The 13 bytes are a 4-byte little-endian 1, the eight characters ZBN36WRM and a
        // terminating zero: 4 + 8 + 1.
        ASSERT_EQ(13u, SizeofResource(module, info));
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
        ASSERT_NE(nullptr, data);
        const BYTE expected[13] = {1, 0, 0, 0, 'Z', 'B', 'N', '3', '6', 'W', 'R', 'M', 0};
        EXPECT_EQ(0, memcmp(expected, data, sizeof(expected)));
        WCHAR text[64];
        ASSERT_GT(LoadStringW(module, kModuleNameString, text, 64), 0);
        EXPECT_EQ(std::u16string(u"ZBN36 Colour Laser rendering module"), std::u16string(text));
    }
};

TEST_F(ElfResourcesTest, TheLoadedRenderingLibraryServesItsResources)
{
    PlaceFile(ZBN36_RENDER_LIBRARY, u"C:\\Drivers\\ZBN36WRM.DLL");
    HMODULE module = LoadLibraryW(u"C:\\Drivers\\ZBN36WRM.DLL");
    ASSERT_NE(nullptr, module) << GetLastError();
    ExpectRenderResources(module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ElfResourcesTest, TheLibraryOpenedAsDataServesTheSameResources)
{
    PlaceFile(ZBN36_RENDER_LIBRARY, u"C:\\Data\\ZBN36WRM.DLL");
    HMODULE module = LoadLibraryExW(u"C:\\Data\\ZBN36WRM.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << GetLastError();
    ExpectRenderResources(module);
    EXPECT_TRUE(FreeLibrary(module));
}

// Each row damages one field of the section table of a copy of the library.
enum class Damage { SectionTableOffset, SectionCount, NameTableIndex, SectionSize, SectionOffset, NameOffset, Truncated };

TEST_F(ElfResourcesTest, ADamagedSectionTableGivesNoResources)
{
    const std::vector<BYTE> original = ReadFile(ZBN36_RENDER_LIBRARY);
    ASSERT_GT(original.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    memcpy(&header, original.data(), sizeof(header));
    Elf64_Shdr names;
    // The header of the name table lies e_shstrndx entries into the section table. It is read
    // first because a section header holds its name only as an offset into that table.
    memcpy(&names, original.data() + header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr), sizeof(names));
    // Zero can stand for "not found", since offset 0 of the file holds the ELF header.
    size_t rsrcHeader = 0;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr shdr;
        const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        memcpy(&shdr, original.data() + at, sizeof(shdr));
        if (strcmp(reinterpret_cast<const char*>(original.data() + names.sh_offset + shdr.sh_name), ".rsrc") == 0)
            rsrcHeader = at;
    }
    ASSERT_NE(0u, rsrcHeader);
    const Damage rows[] = {Damage::SectionTableOffset, Damage::SectionCount, Damage::NameTableIndex,
                           Damage::SectionSize,        Damage::SectionOffset, Damage::NameOffset,
                           Damage::Truncated};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        std::vector<BYTE> file = original;
        // Writes as many bytes as the value's type has, so the type must match the field; a wider
        // one would spill into the next field.
        auto put = [&](size_t at, auto value) { memcpy(file.data() + at, &value, sizeof(value)); };
        switch (rows[i]) {
        // The offset is 2^64 - 9, so adding one 64-byte entry wraps round to 55, which looks like
        // a place inside the file.
        case Damage::SectionTableOffset: put(offsetof(Elf64_Ehdr, e_shoff), Elf64_Off{~0ull - 8}); break;
        case Damage::SectionCount: put(offsetof(Elf64_Ehdr, e_shnum), Elf64_Half{0xFFFF}); break;
        case Damage::NameTableIndex: put(offsetof(Elf64_Ehdr, e_shstrndx), header.e_shnum); break;
        // The section's offset plus this size wraps to the offset minus 1, so a bounds check on
        // the plain sum would pass.
        case Damage::SectionSize: put(rsrcHeader + offsetof(Elf64_Shdr, sh_size), Elf64_Xword{~0ull}); break;
        case Damage::SectionOffset:
            put(rsrcHeader + offsetof(Elf64_Shdr, sh_offset), Elf64_Off{original.size() - 4});
            break;
        case Damage::NameOffset:
            // Only three bytes of the name table are left from here, while ".rsrc" with its zero
            // takes six.
            put(rsrcHeader + offsetof(Elf64_Shdr, sh_name), static_cast<Elf64_Word>(names.sh_size - 3));
            break;
        case Damage::Truncated: file.resize(header.e_shoff + sizeof(Elf64_Shdr)); break;
        }
        // The row number picks the letter, CopyA for row 0 to CopyG for row 6; the Linux path
        // below must spell the same name.
        const std::u16string path = u"C:\\Damaged\\Copy" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u".DLL";
        const std::string linuxPath = host::LinuxPathOf(u"C:\\Damaged");
        std::filesystem::create_directories(linuxPath);
        WriteFile(host::LinuxPathOf(u"C:\\Damaged") + "/Copy" + std::string(1, static_cast<char>('A' + i)) + ".DLL",
                  file);
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << GetLastError();
        EXPECT_EQ(nullptr, FindResourceW(module, MAKEINTRESOURCEW(kModuleInfoId), MAKEINTRESOURCEW(kModuleInfoType)));
        EXPECT_TRUE(FreeLibrary(module));
    }
}

}  // namespace
