// Reads the FunctionDefinition file in one pass into four id-sorted arrays
// and an arena, and hands them to the driver's node at the end of the
// document. A parse that stops early (also for want of memory: then
// E_OUTOFMEMORY) leaves the node untouched.
#pragma once
#include "common/database/function_definition.h"
#include "common/database/xml_handler_base.h"

struct Arena;
struct DriverData;

class FunctionDefinitionReader : public XmlTableReader {
public:
    explicit FunctionDefinitionReader(DriverData* node);
    ~FunctionDefinitionReader() override;

    HRESULT STDMETHODCALLTYPE startDocument() override;
    HRESULT STDMETHODCALLTYPE endDocument() override;
    HRESULT STDMETHODCALLTYPE characters(const WCHAR* pwchChars, int cchChars) override;

    static constexpr UINT kBinaryBufferBytes = 4096;

protected:
    const XmlName* ElementTable(int* count) const override;
    const XmlName* AttributeTable(int* count) const override;
    void ResetAttributes() override;
    void StoreAttribute(DWORD code, const WCHAR* value, int chars) override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    enum Section { kNoSection = 0, kFunctionSection = 1, kPrinterSection = 2, kResourceSection = 3, kFixedSection = 4 };

    void StartSection(Section section, DWORD code);
    void EndSection(DWORD code);
    void FunctionInfoElement(bool start, DWORD code);
    void PrinterInfoElement(bool start, DWORD code);
    void ResourceInfoElement(bool start, DWORD code);
    void FixedDataElement(bool start, DWORD code);
    void StoreFunctionDefault(FunctionData& record);
    void ResizeBinaryDefault(FunctionData& record, UINT size);
    void StoreFixedValue(FixedDataSet& set);
    void DecodeBinaryPiece(const WCHAR* chars, int count);
    void* ZeroedArenaBlock(SIZE_T bytes);
    WCHAR* ArenaText(const WCHAR* text);

    DriverData* node_;
    Arena* arena_ = nullptr;
    Section section_ = kNoSection;
    UINT recordIndex_ = 0;
    UINT listIndex_ = 0;
    UINT optionValueIndex_ = 0;
    UINT fixedDataDepth_ = 0;   // open FixedData elements of the current set

    bool binary_ = false;
    UINT binaryLength_ = 0;
    BYTE* binaryBuffer_ = nullptr;
    WCHAR pendingGroup_[4] = {};   // a base64 group split between text pieces
    int pendingChars_ = 0;
    UINT binaryDefaultBytes_ = 0;  // bytes of the current record's binary default

    INT id_ = 0;
    INT nameId_ = 0;
    INT count_ = 0;
    INT structId_ = 0;
    UINT type_ = 0;   // never reset: a Value without "type" takes the last one read

    INT counts_[4] = {};
    FunctionData* functions_ = nullptr;
    SupportData* supports_ = nullptr;
    ResourceData* resources_ = nullptr;
    FixedDataSet* fixedSets_ = nullptr;
};

// The value type of a "type" keyword, by its first two letters.
SettingType SettingTypeOfKeyword(const WCHAR* keyword, int chars);
