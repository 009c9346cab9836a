// The "DataTables" setting store on the DOM. Every operation holds the driver
// lock, so stores of one process never use the DOM at the same time; the file is
// not locked against other processes.
#include "common/stores/setting_store.h"

#include <vector>

#include "common/database/definition_views.h"
#include "common/database/file_list_reader.h"
#include "common/database/function_definition.h"
#include "common/services/codecs.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/stores/dom_helpers.h"
#include "common/stores/store_entries.h"

namespace {

// Keeps setting blocks as DataTable elements, grouped under DataClass elements, in an XML document
// that the constructor loads from the path or starts empty. Reading finds a table and lays its
// entries over a newly built block; writing and removing change only the DOM, and nothing reaches
// the disk until Save. The operations share document_ and root_, while unreadable_ carries from
// the constructor to Save the news that the existing file did not load. Methods call one another
// with the driver lock held, so that lock must let the same thread enter again.
constexpr UINT kNotStoredOption = 0x40;   // DataOption bit: the setting never goes to a store
constexpr int kAttributeChars = 64;
constexpr const WCHAR* kTemporarySuffix = u".tmp";
constexpr const WCHAR* kAsideSuffix = u".unreadable";

// Leaves the lock on every return path. Declare it before the ComRef locals, as the methods here
// do: locals are destroyed in reverse order, so the DOM references are then released while the
// lock is still held.
class StoreLock {
public:
    StoreLock() { EnterDriverLock(); }
    ~StoreLock() { LeaveDriverLock(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
};

// A missing or non-numeric attribute reads as 0, because the buffer is then empty or has no
// leading digits; callers cannot tell that from a stored 0.
INT AttributeInt(IXMLDOMElement* element, const WCHAR* name)
{
    WCHAR text[kAttributeChars];
    GetAttributeText(element, name, text, kAttributeChars);
    return _wtoi(text);
}

// Only the exact lower-case text "true" protects a table; a missing attribute or "TRUE" leaves it
// writable.
BOOL IsReadOnlyTable(IXMLDOMElement* table)
{
    WCHAR text[kAttributeChars];
    return GetAttributeText(table, u"readonly", text, kAttributeChars) && lstrcmpW(text, u"true") == 0;
}

HRESULT SetAttributeInt(IXMLDOMElement* element, const WCHAR* name, INT value)
{
    // The longest value, "-2147483648", takes 11 characters and the NUL.
    WCHAR text[12];
    IntToText(value, text);
    return SetAttributeText(element, name, text);
}

BOOL IsWellFormedBlock(const SettingBlock* block)
{
    if (block == nullptr || block->totalSize < kSettingBlockHeaderBytes || block->count > 0x0FFFFFFF)
        return FALSE;
    // The entry array fills the space between header and data at 16 bytes an entry, so a block
    // with 3 entries must have its data 48 bytes after the header.
    return block->dataOffset == kSettingBlockHeaderBytes + 16u * block->count && block->dataOffset <= block->totalSize;
}

// A DOM document set up as every store document is: synchronous, no validation, no externals.
IXMLDOMDocument* CreateStoreDocument()
{
    IXMLDOMDocument* document = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&document))))
        return nullptr;
    if (document == nullptr)
        return nullptr;
    // With loading synchronous, load returns only after parsing, and LoadStoreRoot can ask for the
    // root element straight away.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    return document;
}

// The "DataTables" root of the file loaded into the document (AddRef'd), or NULL.
IXMLDOMElement* LoadStoreRoot(IXMLDOMDocument* document, const WCHAR* path)
{
    if (path[0] == 0)
        return nullptr;
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    IXMLDOMElement* root = nullptr;
    // load reports a file it cannot parse with S_FALSE, which SUCCEEDED would accept, hence the
    // comparison with S_OK. The body runs only for a root of another name; every earlier failure
    // leaves root NULL.
    if (source.bstrVal != nullptr && document->load(source, &loaded) == S_OK && loaded == VARIANT_TRUE &&
        document->get_documentElement(&root) == S_OK && root != nullptr && !IsElementNamed(root, u"DataTables")) {
        root->Release();
        root = nullptr;
    }
    VariantClear(&source);
    return root;
}

// The store's outline in document order: per DataClass its class, its table count and the
// tables' ids.
std::vector<INT> StoreOutline(IXMLDOMElement* root)
{
    // The counts keep the grouping unambiguous: class 1 with tables 5 and 7, then class 2 without
    // tables, gives 1, 2, 5, 7, 2, 0.
    std::vector<INT> outline;
    ChildElements classes(root, u"DataClass");
    while (IXMLDOMElement* dataClass = classes.Next()) {
        outline.push_back(AttributeInt(dataClass, u"class"));
        // Remembers an index, not a reference, since the later push_back calls may move the
        // vector's storage.
        const size_t countAt = outline.size();
        outline.push_back(0);
        ChildElements tables(dataClass, u"DataTable");
        while (IXMLDOMElement* table = tables.Next()) {
            ++outline[countAt];
            outline.push_back(AttributeInt(table, u"id"));
            table->Release();
        }
        dataClass->Release();
    }
    return outline;
}

// TRUE when the file loads as a store with the same tables as the root.
BOOL ReadsBackAs(const WCHAR* path, IXMLDOMElement* root)
{
    // Parses the file into a document of its own, leaving the store's document untouched. The
    // comparison covers classes, table ids and their order, not names or entry values.
    ComRef<IXMLDOMDocument> document(CreateStoreDocument());
    if (!document)
        return FALSE;
    ComRef<IXMLDOMElement> written(LoadStoreRoot(document.Get(), path));
    return written && StoreOutline(written.Get()) == StoreOutline(root);
}

}  // namespace

SettingStore::SettingStore(DefinitionView* view, const WCHAR* path) : view_(view)
{
    StoreLock lock;
    lstrcpynW(path_, path != nullptr ? path : u"", kStorePathChars);
    // COM must be up before the document can be created. The result is kept because the destructor
    // has to balance each successful call, S_FALSE included, on the same thread.
    coInit_ = CoInitialize(nullptr);
    document_ = CreateStoreDocument();
    if (document_ == nullptr)
        return;
    root_ = LoadStoreRoot(document_, path_);
    if (root_ != nullptr)
        return;
    // A file that is there but is not a store (not XML, another root) must survive us.
    unreadable_ = path_[0] != 0 && GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES;
    // Also reached when the file does not exist or the path is empty; the store then starts
    // without tables.
    NewDocument();
}

SettingStore::~SettingStore()
{
    StoreLock lock;
    // The DOM references have to go before CoUninitialize, which may unload the library that
    // implements them.
    if (root_ != nullptr)
        root_->Release();
    if (document_ != nullptr)
        document_->Release();
    if (SUCCEEDED(coInit_))
        CoUninitialize();
}

// A fresh document object, so nothing of a failed load remains in it.
BOOL SettingStore::NewDocument()
{
    // root_ stays NULL until the new document is complete, so after a failure here WriteBlock and
    // Save return FALSE instead of working on half a document.
    if (root_ != nullptr) {
        root_->Release();
        root_ = nullptr;
    }
    if (document_ != nullptr)
        document_->Release();
    document_ = CreateStoreDocument();
    if (document_ == nullptr)
        return FALSE;
    BstrText target(u"xml");
    BstrText data(u"version='1.0' encoding='UTF-8'");
    ComRef<IXMLDOMProcessingInstruction> instruction;
    if (FAILED(document_->createProcessingInstruction(target.Get(), data.Get(), instruction.Out())) ||
        FAILED(document_->appendChild(instruction.Get(), nullptr)))
        return FALSE;
    BstrText rootName(u"DataTables");
    ComRef<IXMLDOMElement> root;
    if (FAILED(document_->createElement(rootName.Get(), root.Out())) || FAILED(AppendLine(root.Get(), nullptr)) ||
        FAILED(document_->appendChild(root.Get(), nullptr)))
        return FALSE;
    // Hands the local reference over to root_, which the destructor or the next NewDocument
    // releases.
    root_ = root.Detach();
    return TRUE;
}

// Appends `child` (when given), then a "\n" text node, to `parent`.
HRESULT SettingStore::AppendLine(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    if (parent == nullptr)
        return E_POINTER;
    // Without a child only the line break is added. New elements get one this way right after
    // their start tag, so their first child begins on its own line.
    if (child != nullptr) {
        HRESULT hr = parent->appendChild(child, nullptr);
        if (FAILED(hr))
            return hr;
    }
    BstrText newline(u"\n");
    ComRef<IXMLDOMText> line;
    HRESULT hr = document_->createTextNode(newline.Get(), line.Out());
    return SUCCEEDED(hr) ? parent->appendChild(line.Get(), nullptr) : hr;
}

// Removes a child and the line break the store put after it.
void SettingStore::RemoveWithLine(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    // The sibling must be looked up before the child is removed, because a detached node has none.
    // Only text that is exactly "\n" goes with it; other text between elements stays.
    ComRef<IXMLDOMNode> next;
    if (child->get_nextSibling(next.Out()) == S_OK && next) {
        DOMNodeType type = NODE_INVALID;
        BSTR text = nullptr;
        if (SUCCEEDED(next->get_nodeType(&type)) && type == NODE_TEXT && SUCCEEDED(next->get_text(&text)) &&
            text != nullptr && lstrcmpW(text, u"\n") == 0)
            parent->removeChild(next.Get(), nullptr);
        SysFreeString(text);
    }
    parent->removeChild(child, nullptr);
}

// The first DataClass of the category wins. Its reference from Next passes to the caller, who
// releases it; the ones passed over are released here. On failure the output is NULL.
HRESULT SettingStore::FindDataClass(UINT category, IXMLDOMElement** element)
{
    if (element == nullptr)
        return E_POINTER;
    *element = nullptr;
    StoreLock lock;
    ChildElements classes(root_, u"DataClass");
    while (IXMLDOMElement* candidate = classes.Next()) {
        if (static_cast<UINT>(AttributeInt(candidate, u"class")) == category) {
            *element = candidate;
            return S_OK;
        }
        candidate->Release();
    }
    return E_FAIL;
}

// Looks only inside the first DataClass of the category. By position the id is ignored, and by id
// the position is ignored; the caller releases the element found.
HRESULT SettingStore::FindDataTable(UINT category, INT mode, UINT position, INT id, IXMLDOMElement** element)
{
    if (element == nullptr)
        return E_POINTER;
    *element = nullptr;
    if (mode != kStoreByPosition && mode != kStoreById)
        return E_INVALIDARG;
    StoreLock lock;
    ComRef<IXMLDOMElement> dataClass;
    HRESULT hr = FindDataClass(category, dataClass.Out());
    if (FAILED(hr))
        return hr;
    ChildElements tables(dataClass.Get(), u"DataTable");
    UINT index = 0;
    while (IXMLDOMElement* table = tables.Next()) {
        // Positions count from 0 over DataTable elements alone, so position 2 passes over two
        // tables and returns the third. With duplicate ids the first in document order is found.
        if (mode == kStoreByPosition ? index++ == position : AttributeInt(table, u"id") == id) {
            *element = table;
            return S_OK;
        }
        table->Release();
    }
    return E_FAIL;
}

// Returns the full number of tables even when the array is smaller: with 5 tables and a capacity
// of 3, three ids are filled in and 5 is returned. A NULL array makes it a pure count, and a
// missing category gives 0.
UINT SettingStore::CountBlocks(UINT category, INT* ids, UINT capacity)
{
    StoreLock lock;
    ComRef<IXMLDOMElement> dataClass;
    if (FAILED(FindDataClass(category, dataClass.Out())))
        return 0;
    ChildElements tables(dataClass.Get(), u"DataTable");
    UINT count = 0;
    while (IXMLDOMElement* table = tables.Next()) {
        if (ids != nullptr && count < capacity)
            ids[count] = AttributeInt(table, u"id");
        ++count;
        table->Release();
    }
    return count;
}

// The key is a position or an id depending on the mode, and is therefore passed on in both roles.
// A negative position is turned down before the cast to UINT would make it a huge one; a negative
// id is allowed.
SettingBlock* SettingStore::ReadBlock(UINT category, INT key, INT mode)
{
    StoreLock lock;
    ComRef<IXMLDOMElement> table;
    if (key < 0 && mode == kStoreByPosition)
        return nullptr;
    if (FAILED(FindDataTable(category, mode, static_cast<UINT>(key), key, table.Out())))
        return nullptr;
    SettingBlock* block = BlockFromDataTable(table.Get());
    // A table filed under another category is damage, not a record of this one.
    if (block != nullptr && block->category != category) {
        MemFree(block);
        return nullptr;
    }
    return block;
}

SettingBlock* SettingStore::BlockFromDataTable(IXMLDOMElement* table)
{
    if (table == nullptr)
        return nullptr;
    StoreLock lock;
    WCHAR name[kSettingBlockNameChars];
    GetAttributeText(table, u"name", name, kSettingBlockNameChars);
    // Class and id come from the table's own attributes, not from the caller's request, which is
    // why ReadBlock checks the category afterwards.
    SettingBlock* block = BuildSettingBlock(view_, static_cast<UINT>(AttributeInt(table, u"class")),
                                            static_cast<UINT>(AttributeInt(table, u"id")));
    if (block == nullptr)
        return nullptr;
    SetSettingBlockName(block, name);
    if (IsReadOnlyTable(table))
        block->flags |= kSettingBlockReadOnly;
    ChildElements entries(table, u"DataEntry");
    while (IXMLDOMElement* entry = entries.Next()) {
        WCHAR keyword[kAttributeChars];
        GetAttributeText(entry, u"type", keyword, kAttributeChars);
        // The text may be NULL; SysStringLen then gives 0 and SysFreeString does nothing.
        BSTR text = GetNodeText(entry);
        // Entries the block lacks or whose value does not suit it keep the default.
        ApplyStoreValue(block, view_, AttributeInt(entry, u"id"), keyword, text, SysStringLen(text));
        SysFreeString(text);
        entry->Release();
    }
    // Cleared after the last entry is applied, so that a block just read does not count as
    // changed.
    block->flags &= ~kSettingBlockChanged;
    return block;
}

// The complete "DataTable" of a block, not yet in the document.
IXMLDOMElement* SettingStore::BuildDataTable(SettingBlock* block)
{
    // One failing entry abandons the whole table: the ComRef releases the partial element and the
    // caller gets NULL, never a table that lacks entries because of an error.
    BstrText tableName(u"DataTable");
    ComRef<IXMLDOMElement> table;
    if (FAILED(document_->createElement(tableName.Get(), table.Out())))
        return nullptr;
    WCHAR name[kSettingBlockNameChars];
    lstrcpynW(name, block->name, kSettingBlockNameChars);
    if (FAILED(SetAttributeInt(table.Get(), u"class", static_cast<INT>(block->category))) ||
        FAILED(SetAttributeInt(table.Get(), u"id", static_cast<INT>(block->number))) ||
        FAILED(SetAttributeText(table.Get(), u"name", name)) ||
        FAILED(SetAttributeText(table.Get(), u"readonly",
                                (block->flags & kSettingBlockReadOnly) != 0 ? u"true" : u"false")) ||
        FAILED(AppendLine(table.Get(), nullptr)))
        return nullptr;
    SettingEntry* entries = SettingEntries(block);
    BstrText entryName(u"DataEntry");
    for (UINT i = 0; i < block->count; ++i) {
        const SettingEntry& entry = entries[i];
        // Without a view there is no definition to consult, so entries are then left out only when
        // their type has no keyword.
        FunctionData* definition = view_ != nullptr ? view_->Find(static_cast<INT>(entry.id)) : nullptr;
        const WCHAR* keyword = StoreTypeKeyword(entry.type);
        if (keyword == nullptr || (definition != nullptr && (definition->dataOption & kNotStoredOption) != 0))
            continue;
        WCHAR* value = StoreValueText(block, entry);
        if (value == nullptr)
            return nullptr;
        // BstrText makes its own copy, so the text from StoreValueText can be freed at once.
        BstrText valueText(value);
        MemFree(value);
        ComRef<IXMLDOMElement> element;
        if (FAILED(document_->createElement(entryName.Get(), element.Out())) ||
            FAILED(SetAttributeInt(element.Get(), u"id", static_cast<INT>(entry.id))) ||
            FAILED(SetAttributeText(element.Get(), u"type", keyword)) ||
            FAILED(element->put_text(valueText.Get())) || FAILED(AppendLine(table.Get(), element.Get())))
            return nullptr;
    }
    return table.Detach();
}

// Changes the DOM only; call Save afterwards to make the block last. The range check on the mode
// relies on kStoreAppend being the lowest and kStoreReplace the highest mode value.
BOOL SettingStore::WriteBlock(SettingBlock* block, INT mode)
{
    if (!IsWellFormedBlock(block) || mode < kStoreAppend || mode > kStoreReplace)
        return FALSE;
    StoreLock lock;
    if (document_ == nullptr || root_ == nullptr)
        return FALSE;
    ComRef<IXMLDOMElement> existing;
    // Append does not look for an existing table, so it can add a second one with the same id.
    // Add-if-absent refuses when one exists, and replace refuses when that one is read-only.
    if (mode != kStoreAppend &&
        SUCCEEDED(FindDataTable(block->category, kStoreById, 0, static_cast<INT>(block->number), existing.Out()))) {
        if (mode == kStoreAddIfAbsent || IsReadOnlyTable(existing.Get()))
            return FALSE;
    }
    // The new table is complete before anything of the old one goes.
    ComRef<IXMLDOMElement> table(BuildDataTable(block));
    if (!table)
        return FALSE;
    ComRef<IXMLDOMElement> dataClass;
    // The first block of a category creates its DataClass, which joins the root before the table
    // is added to it.
    if (FAILED(FindDataClass(block->category, dataClass.Out()))) {
        BstrText className(u"DataClass");
        if (FAILED(document_->createElement(className.Get(), dataClass.Out())) ||
            FAILED(SetAttributeInt(dataClass.Get(), u"class", static_cast<INT>(block->category))) ||
            FAILED(AppendLine(dataClass.Get(), nullptr)) || FAILED(AppendLine(root_, dataClass.Get())))
            return FALSE;
    }
    // The new table goes in before the old one comes out, so a failed append leaves the old one in
    // place. It lands at the end of its class: replacing 5 among 5, 6, 7 gives 6, 7, 5, and
    // positions read earlier no longer hold.
    if (FAILED(AppendLine(dataClass.Get(), table.Get())))
        return FALSE;
    if (existing) {
        ComRef<IXMLDOMNode> parent;
        if (existing->get_parentNode(parent.Out()) == S_OK && parent)
            RemoveWithLine(parent.Get(), existing.Get());
    }
    return TRUE;
}

INT SettingStore::RemoveBlock(UINT category, INT key, INT mode)
{
    StoreLock lock;
    ComRef<IXMLDOMElement> table;
    // The tests run in order, so the read-only check sees only a table that was found. Like
    // WriteBlock, removal reaches the file only with Save.
    if ((key < 0 && mode == kStoreByPosition) ||
        FAILED(FindDataTable(category, mode, static_cast<UINT>(key), key, table.Out())) ||
        IsReadOnlyTable(table.Get()))
        return 0;
    ComRef<IXMLDOMNode> parent;
    if (table->get_parentNode(parent.Out()) != S_OK || !parent)
        return 0;
    RemoveWithLine(parent.Get(), table.Get());
    return 1;
}

BOOL SettingStore::Save()
{
    StoreLock lock;
    if (document_ == nullptr || root_ == nullptr || path_[0] == 0)
        return FALSE;
    // path_ holds at most kStorePathChars - 1 characters, so 8 more leave room for ".tmp" and the
    // NUL; the 16 below cover the 11 of ".unreadable", one digit and the NUL.
    WCHAR temporary[kStorePathChars + 8];
    BoundedCopy(temporary, kStorePathChars + 8, path_);
    BoundedAppend(temporary, kStorePathChars + 8, kTemporarySuffix);
    WCHAR aside[kStorePathChars + 16] = {};
    // The aside name is settled before anything is written; if none is free, Save fails and the
    // unloadable file stays as it is.
    if (unreadable_ && !FreeAsideName(aside, kStorePathChars + 16))
        return FALSE;
    VARIANT destination;
    VariantInit(&destination);
    destination.vt = VT_BSTR;
    destination.bstrVal = SysAllocString(temporary);
    HRESULT hr = destination.bstrVal != nullptr ? document_->save(destination) : E_OUTOFMEMORY;
    VariantClear(&destination);
    // The store file is replaced only by a complete new one that loads again, in one rename that
    // keeps the file's own access; an unloadable file's bytes stay beside it under the aside name.
    BOOL saved = hr == S_OK && ReadsBackAs(temporary, root_) && ReplaceStoreFile(temporary, unreadable_ ? aside : nullptr);
    // On failure unreadable_ keeps its value, so the next Save still puts the old file aside. On
    // success the path holds a store that loads, and later saves need no aside copy.
    if (!saved)
        DeleteFileW(temporary);
    else
        unreadable_ = FALSE;
    return saved;
}

// A name beside the store that no file has: "<store>.unreadable", then "<store>.unreadable1" ... 9.
BOOL SettingStore::FreeAsideName(WCHAR* out, UINT chars) const
{
    for (int n = 0; n < 10; ++n) {
        BoundedCopy(out, chars, path_);
        BoundedAppend(out, chars, kAsideSuffix);
        if (n > 0) {
            const WCHAR digit[2] = {static_cast<WCHAR>(u'0' + n), 0};
            BoundedAppend(out, chars, digit);
        }
        // Only "file not found" proves a name free. Any other error, such as denied access, counts
        // as taken, and the next digit is tried.
        if (GetFileAttributesW(out) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
    }
    return FALSE;
}

// ReplaceFileW over an existing store file (its access and owner stay the store's); a store
// file that is not there yet is the renamed temporary file.
BOOL SettingStore::ReplaceStoreFile(const WCHAR* temporary, const WCHAR* aside) const
{
    // With an aside name, ReplaceFileW keeps the old file under it as the backup; with NULL no
    // backup is made.
    if (ReplaceFileW(path_, temporary, aside, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return TRUE;
    // The error code is read first because GetFileAttributesW can overwrite it. The move runs only
    // when the store file itself is absent, and without the replace flag it fails if such a file
    // has appeared in the meantime.
    return GetLastError() == ERROR_FILE_NOT_FOUND && GetFileAttributesW(path_) == INVALID_FILE_ATTRIBUTES &&
           MoveFileExW(temporary, path_, 0);
}
