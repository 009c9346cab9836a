// What the rendering library keeps of the private escapes (common/services/private_escapes.h)
// the UI library's job services send between StartDoc and the first page.
#pragma once
#include <windows.h>

#include "common/services/private_escapes.h"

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
