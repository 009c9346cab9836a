// The private printer escapes between the two driver libraries: the UI library's
// document-event hooks send them on the application's DC, the rendering library's
// DrvEscape answers them. Each goes after a QUERYESCSUPPORT check, except
// CryptoPluginPath and UserPaperUnit.
#pragma once
#include <windows.h>

enum class PrivateEscape : DWORD {
    StoreWideText = 0x11001,
    StoreDataA = 0x11011,
    StoreDataB = 0x11012,
    ControllerUserTag = 0x11052,
    ControllerForm = 0x11053,
    StoreDataC = 0x11056,
    UserPaperNumber = 0x11100,  // the number travels in the input size
    UserPaperUnit = 0x11100,  // the same code as the UI library sends it: the paper's unit of measure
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

// Fixed payload sizes.
constexpr UINT kJobIdReplyBytes = 4;               // GetJobId's output
constexpr UINT kUserPaperUnitBufferBytes = 8;      // UserPaperUnit's input buffer, never read
constexpr UINT kWatermarkParamsReplyBytes = 492;   // GetWatermarkParams' least output
constexpr UINT kCryptoPluginPathBytes = 520;       // CryptoPluginPath: WCHAR[260]
constexpr UINT kDocumentNameEscapeMaxBytes = 80;   // DocumentName, no terminator
