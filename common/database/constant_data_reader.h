// Readers of the ConstantDataSetList and GenericInfo files. Each builds its
// result inside itself and hands it to the node only at the end of its root
// element, so a parse that stops early changes nothing.
#pragma once
#include "common/database/constant_data.h"
#include "common/database/driver_data.h"
#include "common/database/xml_handler_base.h"

class ConstantDataReader : public XmlTableReader {
public:
    explicit ConstantDataReader(DriverData* node) : node_(node) {}
    ~ConstantDataReader() override;

    HRESULT STDMETHODCALLTYPE startDocument() override;

protected:
    const XmlName* ElementTable(int* count) const override;
    const XmlName* AttributeTable(int* count) const override;
    void StoreAttribute(DWORD code, const WCHAR* value, int chars) override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    void FreeSets();

    DriverData* node_;
    ConstantDataSet* sets_ = nullptr;
    UINT setCount_ = 0;
    UINT setIndex_ = 0;
    UINT recordIndex_ = 0;
    // Not reset per element: every set and record carries its own attributes.
    INT pendingId_ = 0;
    INT pendingCount_ = 0;
};

class GenericInfoReader : public XmlTableReader {
public:
    explicit GenericInfoReader(DriverData* node) : node_(node) {}

    HRESULT STDMETHODCALLTYPE startDocument() override;

protected:
    // Its attributes store nothing, so it names none.
    const XmlName* ElementTable(int* count) const override;
    HRESULT OnElementStart(DWORD code) override;
    HRESULT OnElementEnd(DWORD code) override;

private:
    DriverData* node_;
    GenericInfo block_{};
    UINT preferenceTabs_ = 0;
    UINT propertyTabs_ = 0;
};
