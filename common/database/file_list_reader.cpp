// The driver data file reader. Folders of locations 6 and 10 are created as
// their path is built; the Destination and ModuleName must precede the Files.
#include "common/database/file_list_reader.h"

#include <shlobj.h>
#include <winspool.h>

#include <algorithm>
#include <iterator>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "common/services/system_wrappers.h"

namespace {

// Turns the SAX events of the driver data file into a linked list of FileList records. Attributes
// are kept in members as they are read, and element text is taken when its element ends. A
// FileList start allocates current_, each File end fills the next entry and builds its path from
// the folder of its location code, and the FileList end moves the record into the list. The reader
// frees whatever it still holds when it is destroyed, so a caller must copy what it wants to keep.
enum FileListElement : DWORD {
    kFileList = 1, kDriverName = 2, kModuleName = 3, kDestination = 4, kFiles = 5, kFile = 6
};
enum FileListAttribute : DWORD { kCount = 8, kKind = 9, kLocation = 10, kAttribute = 11 };

constexpr XmlName kElements[] = {
    {u"FileList", kFileList}, {u"DriverName", kDriverName}, {u"ModuleName", kModuleName},
    {u"Destination", kDestination}, {u"Files", kFiles}, {u"File", kFile},
};
constexpr XmlName kAttributes[] = {
    {u"count", kCount}, {u"kind", kKind}, {u"location", kLocation}, {u"attribute", kAttribute},
};

constexpr int kPathChars = 260;

// Adds one level to the path and, on request, makes that folder; the result of CreateDirectoryW is
// not looked at.
void AppendFolder(WCHAR* path, const WCHAR* folder, bool create)
{
    BoundedAppend(path, kPathChars, u"\\");
    BoundedAppend(path, kPathChars, folder);
    if (create)
        CreateDirectoryW(path, nullptr);   // an existing folder is fine
}

void CommonAppData(WCHAR* path)
{
    WCHAR folder[MAX_PATH] = {};
    if (SUCCEEDED(GetShellFolderPath(CSIDL_COMMON_APPDATA, folder)))
        BoundedCopy(path, kPathChars, folder);
}

// The folder of a location code; per-user locations stay empty here. `driverFolder`
// keeps the driver directory once the spooler has named it: one answer per file.
void LocationFolder(UINT location, const FileList& record, WCHAR* driverFolder, WCHAR* path)
{
    path[0] = 0;
    DWORD needed = 0;
    switch (static_cast<FileLocation>(location)) {
    case FileLocation::DriverDirectory: {
        if (driverFolder[0] == 0) {
            WCHAR folder[kPathChars] = {};   // 520 bytes
            // The spooler takes the buffer size in bytes, not characters. When the call fails
            // driverFolder stays empty, so the next file with this location asks again.
            if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                            &needed))
                break;
            folder[kPathChars - 1] = 0;
            BoundedCopy(driverFolder, kPathChars, folder);
            BoundedAppend(driverFolder, kPathChars, u"\\3");
        }
        BoundedCopy(path, kPathChars, driverFolder);
        break;
    }
    case FileLocation::SystemDirectory: {
        WCHAR folder[kPathChars] = {};
        if (GetSystemDirectoryW(folder, kPathChars) != 0)
            BoundedCopy(path, kPathChars, folder);
        break;
    }
    case FileLocation::WindowsDirectory: {
        WCHAR folder[kPathChars] = {};
        if (GetWindowsDirectoryW(folder, kPathChars) != 0)
            BoundedCopy(path, kPathChars, folder);
        break;
    }
    case FileLocation::CommonAppData:
        CommonAppData(path);
        break;
    case FileLocation::CommonAppDataModule:
        CommonAppData(path);
        // Destination goes first because CreateDirectoryW makes no missing parents: the module
        // folder can only be made inside an existing one.
        AppendFolder(path, record.destination, true);
        AppendFolder(path, record.moduleName, true);
        break;
    case FileLocation::PrintProcessorDirectory: {
        WCHAR folder[kPathChars] = {};
        if (GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                        &needed)) {
            folder[kPathChars - 1] = 0;
            BoundedCopy(path, kPathChars, folder);
        }
        break;
    }
    case FileLocation::CommonAppDataDestination:
        CommonAppData(path);
        AppendFolder(path, record.destination, true);
        break;
    default:
        break;
    }
}

}  // namespace

// The buffer is emptied before the text is read, so text must not point into buffer. A NULL text
// leaves "".
void BoundedCopy(WCHAR* buffer, int capacity, const WCHAR* text)
{
    if (capacity <= 0)
        return;
    buffer[0] = 0;
    BoundedAppend(buffer, capacity, text);
}

// Finds the end of the buffer, then adds characters while room for the terminator remains. With
// capacity 8, "abcde" plus "xyz" gives "abcdexy": the length goes from 5 to 7 and the z is cut.
void BoundedAppend(WCHAR* buffer, int capacity, const WCHAR* text)
{
    int length = 0;
    while (length < capacity - 1 && buffer[length] != 0)
        ++length;
    for (int i = 0; text != nullptr && text[i] != 0 && length < capacity - 1; ++i)
        buffer[length++] = text[i];
    if (capacity > 0)
        buffer[length] = 0;
}

FileListReader::~FileListReader()
{
    // Still set when a FileList began but its end was not reached; such a record is in no cell.
    if (current_ != nullptr)
        MemFree(current_);
    for (RecordCell* cell = first_; cell != nullptr;) {
        RecordCell* next = cell->next;
        MemFree(cell->record);
        MemFree(cell);
        cell = next;
    }
}

// Walks the list from its head; an index past the last record gives NULL.
const FileList* FileListReader::Record(UINT index) const
{
    RecordCell* cell = first_;
    for (UINT i = 0; cell != nullptr && i < index; ++i)
        cell = cell->next;
    return cell != nullptr ? cell->record : nullptr;
}




const XmlName* FileListReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kElements));
    return kElements;
}

const XmlName* FileListReader::AttributeTable(int* count) const
{
    *count = static_cast<int>(std::size(kAttributes));
    return kAttributes;
}

// The count and attribute codes are recognised but not stored: the number of files comes from the
// File elements themselves.
void FileListReader::StoreAttribute(DWORD code, const WCHAR* value, int chars)
{
    if (code == kKind)
        currentKind_ = static_cast<UINT>(CountedNumber(value, chars));
    else if (code == kLocation)
        currentLocation_ = static_cast<UINT>(CountedNumber(value, chars));
}

HRESULT FileListReader::OnElementStart(DWORD code)
{
    if (code != kFileList)
        return S_OK;
    if (current_ != nullptr)   // a FileList nested in another replaces it
        MemFree(current_);
    current_ = static_cast<FileList*>(MemAlloc(GMEM_ZEROINIT, sizeof(FileList)));
    // With current_ NULL, OnElementEnd ignores the elements that follow, so nothing is written
    // through it.
    if (current_ == nullptr)
        NoteOutOfMemory();
    fileIndex_ = 0;
    return S_OK;
}

// Runs at the end of a File, when its text is complete. Entries past the 64th are dropped. The
// path is built from the name as stored, cut to 31 characters, so name and path agree.
void FileListReader::FinishFile()
{
    if (fileIndex_ >= kMaxDriverFiles)
        return;
    DriverFileEntry& entry = current_->files[fileIndex_];
    entry.kind = currentKind_;
    entry.location = currentLocation_;
    BoundedCopy(entry.name, static_cast<int>(std::size(entry.name)), Text());
    LocationFolder(currentLocation_, *current_, driverFolder_, entry.path);
    BoundedAppend(entry.path, kPathChars, u"\\");
    BoundedAppend(entry.path, kPathChars, entry.name);
    ++fileIndex_;
}

HRESULT FileListReader::OnElementEnd(DWORD code)
{
    // Elements outside a FileList have no record to go into.
    if (current_ == nullptr)
        return S_OK;
    switch (code) {
    case kDriverName:
        BoundedCopy(current_->driverName, static_cast<int>(std::size(current_->driverName)), Text());
        break;
    case kModuleName:
        BoundedCopy(current_->moduleName, static_cast<int>(std::size(current_->moduleName)), Text());
        break;
    case kDestination:
        BoundedCopy(current_->destination, static_cast<int>(std::size(current_->destination)), Text());
        break;
    case kFile:
        FinishFile();
        break;
    case kFileList: {
        current_->fileCount = fileIndex_;
        auto* cell = static_cast<RecordCell*>(MemAlloc(GMEM_ZEROINIT, sizeof(RecordCell)));
        if (cell == nullptr) {
            // Without a cell nothing could reach the record later, so it is freed here.
            MemFree(current_);
            NoteOutOfMemory();
        } else {
            // From here the cell owns the record; current_ is cleared below on both branches, so
            // the destructor does not free it a second time.
            cell->record = current_;
            (last_ != nullptr ? last_->next : first_) = cell;
            last_ = cell;
            ++recordCount_;
        }
        current_ = nullptr;
        break;
    }
    default:
        break;
    }
    return S_OK;
}
