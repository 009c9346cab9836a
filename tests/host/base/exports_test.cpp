// The exports list of each host DLL folder: every name it lists is declared in
// host/include and exported by winhost, and every API the folder's sources serve is listed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kFolders[] = {"advapi32", "comctl32", "comdlg32", "gdi",     "hhctrl",  "imm32",   "kernel32",
                                "netapi32", "ole32",    "oleaut32", "psapi",   "shell32", "user32",  "version",
                                "winspool", "ws2_32"};

std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names of a list: one a line, '#' starts a comment.
std::set<std::string> ListedNames(const fs::path& list)
{
    std::set<std::string> names;
    for (std::string line : Lines(list)) {
        line = line.substr(0, line.find('#'));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty())
            names.insert(line);
    }
    return names;
}

// The function names of the "WINHOSTAPI <type> <convention> Name(" lines of some files.
std::set<std::string> ServedNames(const fs::path& folder, const std::string& extension)
{
    std::set<std::string> names;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != extension)
            continue;
        for (const std::string& line : Lines(file.path())) {
            const size_t open = line.find('(');
            if (line.rfind("WINHOSTAPI ", 0) != 0 || open == std::string::npos)
                continue;
            const size_t start = line.find_last_of(" *", open) + 1;
            names.insert(line.substr(start, open - start));
        }
    }
    return names;
}

}  // namespace

TEST(HostExports, EachFolderListsWhatItServes)
{
    const fs::path host = ZBN36_HOST_SOURCE_DIR;
    const std::set<std::string> declared = ServedNames(host / "include", ".h");
    ASSERT_FALSE(declared.empty());
    for (const char* folder : kFolders) {
        SCOPED_TRACE(folder);
        const fs::path list = host / folder / "exports.txt";
        ASSERT_TRUE(fs::exists(list));
        const std::set<std::string> listed = ListedNames(list);
        for (const std::string& name : listed) {
            EXPECT_EQ(1u, declared.count(name)) << name << " is not declared in host/include";
            EXPECT_NE(nullptr, dlsym(RTLD_DEFAULT, name.c_str())) << name << " is not exported";
        }
        for (const std::string& name : ServedNames(host / folder, ".cpp"))
            EXPECT_EQ(1u, listed.count(name)) << name << " is served but not listed";
    }
}
