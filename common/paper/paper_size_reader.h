// Reads the paper file (root element "PaperSizeDefintion", spelt so) into the
// driver node's paper table at the end of the document. Values are placed by the
// element and its parent and grandparent; unknown elements store nothing.
#pragma once
#include "common/database/xml_handler_base.h"
#include "common/paper/paper_table.h"

struct DriverData;

class PaperSizeReader : public XmlTableReader {
public:
    explicit PaperSizeReader(DriverData* node);
    ~PaperSizeReader() override;

    HRESULT STDMETHODCALLTYPE startDocument() override;
    HRESULT STDMETHODCALLTYPE endDocument() override;
    HRESULT STDMETHODCALLTYPE startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                           const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                           int cchQName, ISAXAttributes* pAttributes) override;

    static constexpr UINT kGrowRecords = 16;

protected:
    // Its one attribute ("id" of a Paper) stores nothing, so it names none.
    const XmlName* ElementTable(int* count) const override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    // Stores the text of a finished element; TRUE when it closed a "Paper".
    BOOL Dispatch(DWORD code, const WCHAR* text);
    void AppendRecord();
    DWORD GrandparentCode() const;

    DriverData* node_;
    Paper* records_ = nullptr;
    UINT count_ = 0;
    UINT capacity_ = 0;
    UINT finalCount_ = 0;
    BOOL rootClosed_ = FALSE;
    Paper current_ = {};
    DWORD codes_[kXmlMaxDepth] = {};   // mirror of the base's element stack, for the grandparent
};
