// Reads the driver data file into FileList records, one per FileList
// element, resolving each file's path when its element ends.
#pragma once
#include "common/database/file_list.h"
#include "common/database/xml_handler_base.h"

class FileListReader : public XmlTableReader {
public:
    FileListReader() = default;
    ~FileListReader() override;


    // The finished records in file order; the reader keeps owning them.
    UINT RecordCount() const { return recordCount_; }
    const FileList* Record(UINT index) const;

protected:
    const XmlName* ElementTable(int* count) const override;
    const XmlName* AttributeTable(int* count) const override;
    void StoreAttribute(DWORD code, const WCHAR* value, int chars) override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    struct RecordCell {
        FileList* record;
        RecordCell* next;
    };
    void FinishFile();

    FileList* current_ = nullptr;
    RecordCell* first_ = nullptr;
    RecordCell* last_ = nullptr;
    UINT recordCount_ = 0;
    UINT fileIndex_ = 0;
    // Not reset per element: a File without the attribute takes the last value read.
    UINT currentKind_ = 0;
    UINT currentLocation_ = 0;
    WCHAR driverFolder_[260] = {};   // "" until the spooler has named it
};

// Bounded wide-string helpers of the path building: the buffer keeps at most
// capacity - 1 characters, what does not fit is cut.
void BoundedCopy(WCHAR* buffer, int capacity, const WCHAR* text);
void BoundedAppend(WCHAR* buffer, int capacity, const WCHAR* text);
