// A "DataTables" XML setting store opened as a DOM document: each DataTable is
// one SettingBlock. The file changes only on Save, which writes a temporary file,
// loads it again and puts it in the store file's place (ReplaceFileW: the file keeps
// its own access, such as the access for everyone a shared store is set up with). A
// file that exists but cannot be loaded is kept aside once, under a new name beside
// it, when the first save replaces it; the store is never replaced by a file that
// does not load with the same tables.
#pragma once
#include <msxml6.h>
#include <windows.h>

#include "common/devmode/setting_block.h"

class DefinitionView;

// How ReadBlock, RemoveBlock and FindDataTable pick a table.
constexpr INT kStoreByPosition = 0;
constexpr INT kStoreById = 1;
// WriteBlock modes.
constexpr INT kStoreAppend = 0;
constexpr INT kStoreAddIfAbsent = 1;
constexpr INT kStoreReplace = 2;

constexpr int kStorePathChars = 260;

class SettingStore {
public:
    // Loads the file; a missing or unloadable one gives a new empty document.
    SettingStore(DefinitionView* view, const WCHAR* path);
    // Releases the document; nothing is saved.
    ~SettingStore();
    SettingStore(const SettingStore&) = delete;
    SettingStore& operator=(const SettingStore&) = delete;

    // S_OK and the first "DataClass" whose "class" is the category (AddRef'd), else E_FAIL.
    HRESULT FindDataClass(UINT category, IXMLDOMElement** element);
    // The category's "DataTable" at a 0-based position (mode 0) or with that "id" (mode 1).
    HRESULT FindDataTable(UINT category, INT mode, UINT position, INT id, IXMLDOMElement** element);
    // The category's tables; up to capacity of their ids in document order.
    UINT CountBlocks(UINT category, INT* ids, UINT capacity);
    // A new block (the caller's, MemFree) or NULL.
    SettingBlock* ReadBlock(UINT category, INT key, INT mode);
    // Defaults of the table's category, then its valid entries; flag 16 when read-only.
    SettingBlock* BlockFromDataTable(IXMLDOMElement* table);
    // Mode 0 appends; 1 only when no table of the category has the block's number;
    // 2 replaces that table (never a read-only one), the new table built first.
    BOOL WriteBlock(SettingBlock* block, INT mode);
    // 1 when a table was removed; a read-only table never is.
    INT RemoveBlock(UINT category, INT key, INT mode);
    // TRUE when the document reached the path and loads from it with the same tables;
    // FALSE, file untouched, otherwise. An unloadable file is first kept aside as
    // "<path>.unreadable" (or .unreadable1 ... 9 when that name is taken; none free: FALSE).
    BOOL Save();

    // The file exists but did not load as a "DataTables" document (until a save replaced it).
    BOOL Unreadable() const { return unreadable_; }
    BOOL IsOpen() const { return root_ != nullptr; }

private:
    BOOL NewDocument();
    BOOL FreeAsideName(WCHAR* out, UINT chars) const;
    BOOL ReplaceStoreFile(const WCHAR* temporary, const WCHAR* aside) const;
    IXMLDOMElement* BuildDataTable(SettingBlock* block);
    HRESULT AppendLine(IXMLDOMNode* parent, IXMLDOMNode* child);
    void RemoveWithLine(IXMLDOMNode* parent, IXMLDOMNode* child);

    IXMLDOMDocument* document_ = nullptr;
    IXMLDOMElement* root_ = nullptr;
    WCHAR path_[kStorePathChars] = {};
    DefinitionView* view_ = nullptr;
    HRESULT coInit_ = E_FAIL;
    BOOL unreadable_ = FALSE;
};
