// Resources of an ELF module: the compiled .res image stored in its ".rsrc" section (added
// after linking). The file is untrusted: every header, name and range is checked against its size.
#include <elf.h>

#include <cstring>
#include <fstream>

#include "host/kernel32/modules.h"

namespace host::internal {

namespace {

constexpr char kResourceSection[] = ".rsrc";
constexpr std::streamoff kMaxElfFileBytes = 1ll << 30;

bool ReadWholeFile(const std::string& linuxPath, std::vector<BYTE>* bytes)
{
    std::ifstream file(linuxPath, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < static_cast<std::streamoff>(sizeof(Elf64_Ehdr)) || size > kMaxElfFileBytes)
        return false;
    bytes->resize(static_cast<size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes->data()), size));
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool Inside(ULONGLONG offset, ULONGLONG length, size_t size)
{
    return offset <= size && length <= size - offset;
}

}  // namespace

bool FindElfSection(const std::vector<BYTE>& file, const char* name, size_t* offset, size_t* length)
{
    if (file.size() < sizeof(Elf64_Ehdr) || memcmp(file.data(), kElfMagic, sizeof(kElfMagic)) != 0)
        return false;
    Elf64_Ehdr header;
    memcpy(&header, file.data(), sizeof(header));
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
        !Inside(header.e_shoff, static_cast<ULONGLONG>(header.e_shnum) * sizeof(Elf64_Shdr), file.size()))
        return false;
    auto section = [&](size_t index) {
        Elf64_Shdr shdr;
        memcpy(&shdr, file.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof(shdr));
        return shdr;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    if (names.sh_type != SHT_STRTAB || !Inside(names.sh_offset, names.sh_size, file.size()))
        return false;
    const size_t wanted = strlen(name) + 1;  // the terminator must lie inside the string table too
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr shdr = section(i);
        if (shdr.sh_name >= names.sh_size || names.sh_size - shdr.sh_name < wanted ||
            memcmp(file.data() + names.sh_offset + shdr.sh_name, name, wanted) != 0)
            continue;
        if (shdr.sh_type == SHT_NOBITS || !Inside(shdr.sh_offset, shdr.sh_size, file.size()))
            return false;
        *offset = static_cast<size_t>(shdr.sh_offset);
        *length = static_cast<size_t>(shdr.sh_size);
        return true;
    }
    return false;
}

std::shared_ptr<ResourceImage> ElfResourceImage(const std::string& linuxPath)
{
    std::vector<BYTE> file;
    size_t offset = 0;
    size_t length = 0;
    if (!ReadWholeFile(linuxPath, &file) || !FindElfSection(file, kResourceSection, &offset, &length))
        return nullptr;
    auto image = std::make_shared<ResourceImage>();
    image->bytes.assign(file.begin() + static_cast<ptrdiff_t>(offset),
                        file.begin() + static_cast<ptrdiff_t>(offset + length));
    if (image->bytes.empty() || !ParseResourceFile(image.get()))
        return nullptr;
    return image;
}

}  // namespace host::internal
