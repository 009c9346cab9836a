// Reads the ErrorCheckDefinition file into a new ConditionEvaluator and hands it
// to the driver's node at the end of the document; a parse that stops early (also
// for want of memory: then E_OUTOFMEMORY) or a node that already has rules leaves
// the node without rules from this parse.
#pragma once
#include "common/constraints/condition_evaluator.h"
#include "common/database/xml_handler_base.h"

struct DriverData;

// Entries kept from one comma list; a list text holds at most 255 characters.
constexpr UINT kMaxPositionEntries = 128;

class ErrorCheckReader : public XmlTableReader {
public:
    explicit ErrorCheckReader(DriverData* node);
    ~ErrorCheckReader() override;

    HRESULT STDMETHODCALLTYPE startDocument() override;
    HRESULT STDMETHODCALLTYPE endDocument() override;

    // The evaluator being filled; NULL after it went to the node.
    ConditionEvaluator* Evaluator() const { return evaluator_; }

protected:
    const XmlName* ElementTable(int* count) const override;
    const XmlName* AttributeTable(int* count) const override;
    void ResetAttributes() override;
    void StoreAttribute(DWORD code, const WCHAR* value, int chars) override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    enum Section { kNoSection = 0, kConflictSection, kConditionSection, kExpressionSection, kSizeSection, kTypeSection };

    void StoreExpression();
    void StoreSupport();
    // The appended record; NULL when full, or (noted, stopping the read) when memory ran out.
    template <typename Record>
    Record* Append(RuleArray<Record>& array);
    void ReplaceList(PositionList& list, const WCHAR* text);

    DriverData* node_;
    ConditionEvaluator* evaluator_;
    Section section_ = kNoSection;
    INT id_ = 0;
    INT type_ = 0;
    INT supportId_ = 0;      // the "id" of the open SupData
    BOOL rootSeen_ = FALSE;   // the document element is ErrorCheckDefinition
};

// Splits a comma list: empty pieces skipped, each piece read with _wtoi (negative
// numbers name no record and are kept as such); at most kMaxPositionEntries.
// FALSE only when memory ran out; an empty list has count 0 and no items.
BOOL ParsePositionList(const WCHAR* text, PositionList* list);
