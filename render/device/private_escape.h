// The printer escapes the rendering library answers: the standard ones an
// application may send and the private family the UI library's job services
// send between StartDoc and the first page.
#pragma once
#include <windows.h>

enum class PrivateEscape : DWORD {
    StoreWideText = 0x11001,
    StoreDataA = 0x11011,
    StoreDataB = 0x11012,
    ControllerUserTag = 0x11052,
    ControllerForm = 0x11053,
    StoreDataC = 0x11056,
    UserPaperNumber = 0x11100,
    AcceptedOnlyC = 0x11202,
    GetJobId = 0x20000,
    QueryHeaderSent = 0x20001,
    BeginStamp = 0x21000,
    EndStamp = 0x21001,
    BeginStampShape = 0x21002,
    EndStampShape = 0x21003,
    AcceptedOnlyA = 0x22001,
    AcceptedOnlyB = 0x22002,
    QueryLayoutInfo = 0x22003,
    SetStampPages = 0x30000,
    GetStampPages = 0x30001,
    SetDocumentValue = 0x30002,
    ApplicationName = 0x30004,
    ApplicationJobName = 0x30006,
    CryptoPluginPath = 0x30008,
    EncryptedPassword = 0x3000C,
    FontSubstitutionTable = 0x3000E,
    OverlayRecord = 0x30010,
    SecureJobName = 0x30012,
    SpareBufferA = 0x30014,
    AccessControlCommand = 0x30016,
    JobInfoCommand = 0x30018,
    SpareBufferB = 0x3001A,
    DocumentName = 0x3001C,
    PortName = 0x3001E,
    ValCodeTrustList = 0x30020,
    ValCodeCustom0 = 0x30022,
    ValCodeCustom1 = 0x30024,
    ValCodeCustom2 = 0x30026,
    ValCodeCustom3 = 0x30028,
    ReceptionTime = 0x3002A,
    HostAddress = 0x3002C,
    MacAddress = 0x3002E,
    AccountId = 0x30030,
    AccountUserData = 0x30032,
    EmbeddedJobData = 0x30034,
    SetJobInfoWatermarkText = 0x30036,
    GetJobInfoWatermarkText = 0x30037,
    SetWatermarkParams = 0x30038,
    GetWatermarkParams = 0x30039,
};

// Where the PDEV keeps each buffered payload (PDEV::escapes).
enum class EscapeSlot : UINT {
    StoreWideText,
    StoreDataA,
    StoreDataB,
    ControllerUserTag,
    ControllerForm,
    StoreDataC,
    ApplicationName,
    CryptoPluginPath,
    SecureJobName,
    SpareBufferA,
    AccessControlCommand,
    JobInfoCommand,
    SpareBufferB,
    DocumentName,
    PortName,
    ValCodeTrustList,
    ValCodeCustom0,
    ValCodeCustom1,
    ValCodeCustom2,
    ValCodeCustom3,
    ReceptionTime,
    HostAddress,
    MacAddress,
    AccountId,
    AccountUserData,
    EmbeddedJobData,
    Count,
};
constexpr UINT kEscapeSlotCount = static_cast<UINT>(EscapeSlot::Count);

// The reply of PrivateEscape::QueryLayoutInfo: 15 DWORDs.
constexpr ULONG kLayoutInfoReplyBytes = 60;
// The QUERYESCSUPPORT answer for a code.
BOOL IsHandledEscape(DWORD code);

struct OverlayRecord;
// Overlay page numbers run from 1 to this; a page outside it is selected by no record.
constexpr UINT kMaxOverlayPage = 999;
// Whether the record's page selection takes the 1-based page: 0 every page, 1 the first,
// 2 odd, 3 even, 4 the pages whose bit is set; any other selection no page.
BOOL OverlaySelectsPage(const OverlayRecord& record, UINT page);
