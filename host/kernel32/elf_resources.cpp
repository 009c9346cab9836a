// Resources of an ELF module: the compiled .res image stored in its ".rsrc" section (added
// after linking). The file is untrusted: every header, name and range is checked against its size.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/kernel32/modules.h"

namespace host::internal {

namespace {

constexpr char kResourceSection[] = ".rsrc";
constexpr ULONGLONG kMaxElfFileBytes = 1ull << 30;

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool Inside(ULONGLONG offset, ULONGLONG length, ULONGLONG size)
{
    return offset <= size && length <= size - offset;
}

// The bytes [offset, offset + length) of the open file; false when they cannot all be read.
bool ReadRange(int fd, ULONGLONG offset, size_t length, void* bytes)
{
    auto* out = static_cast<BYTE*>(bytes);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// An ELF file read where its headers point, not whole: only the header, the section
// table, the section names and the wanted section are read.
class ElfFile {
public:
    explicit ElfFile(const std::string& linuxPath) : fd_(open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info;
        if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
            size_ = static_cast<ULONGLONG>(info.st_size);
    }
    ~ElfFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // The section `name`; false when the headers are not sound or it is absent.
    bool FindSection(const char* name, ULONGLONG* offset, ULONGLONG* length) const
    {
        Elf64_Ehdr header;
        if (size_ < sizeof(header) || size_ > kMaxElfFileBytes || !ReadRange(fd_, 0, sizeof(header), &header) ||
            memcmp(header.e_ident, kElfMagic, sizeof(kElfMagic)) != 0)
            return false;
        const ULONGLONG tableBytes = static_cast<ULONGLONG>(header.e_shnum) * sizeof(Elf64_Shdr);
        if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
            header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
            !Inside(header.e_shoff, tableBytes, size_))
            return false;
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (!ReadRange(fd_, header.e_shoff, static_cast<size_t>(tableBytes), sections.data()))
            return false;
        const Elf64_Shdr& names = sections[header.e_shstrndx];
        if (names.sh_type != SHT_STRTAB || !Inside(names.sh_offset, names.sh_size, size_))
            return false;
        std::vector<char> nameBytes(static_cast<size_t>(names.sh_size));
        if (!ReadRange(fd_, names.sh_offset, nameBytes.size(), nameBytes.data()))
            return false;
        const size_t wanted = strlen(name) + 1;  // the terminator must lie inside the string table too
        for (const Elf64_Shdr& shdr : sections) {
            if (shdr.sh_name >= names.sh_size || names.sh_size - shdr.sh_name < wanted ||
                memcmp(nameBytes.data() + shdr.sh_name, name, wanted) != 0)
                continue;
            if (shdr.sh_type == SHT_NOBITS || !Inside(shdr.sh_offset, shdr.sh_size, size_))
                return false;
            *offset = shdr.sh_offset;
            *length = shdr.sh_size;
            return true;
        }
        return false;
    }

    bool Read(ULONGLONG offset, ULONGLONG length, std::vector<BYTE>* bytes) const
    {
        if (!Inside(offset, length, size_))
            return false;
        bytes->resize(static_cast<size_t>(length));
        return ReadRange(fd_, offset, bytes->size(), bytes->data());
    }

private:
    int fd_;
    ULONGLONG size_ = 0;
};

}  // namespace

std::shared_ptr<ResourceImage> ElfResourceImage(const std::string& linuxPath)
{
    const ElfFile file(linuxPath);
    ULONGLONG offset = 0;
    ULONGLONG length = 0;
    auto image = std::make_shared<ResourceImage>();
    if (!file.FindSection(kResourceSection, &offset, &length) || !file.Read(offset, length, &image->bytes))
        return nullptr;
    if (image->bytes.empty() || !ParseResourceFile(image.get()))
        return nullptr;
    return image;
}

}  // namespace host::internal
