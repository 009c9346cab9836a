// SecurePrintDocHook: the crypto plug-in's defaults for a new DEVMODE, the plug-in path and
// the stored-job name at the pages, the application's job name, and at STARTDOCPOST the
// job-name, password or ID-card prompt with its hand-over to the rendering library (RAW)
// or to the spooler job's parameters.
#include <winddiui.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/pjl_safe_text.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/page_framework.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_info_plugin.h"
#include "ui/features/job_parameters.h"
#include "ui/features/secure_print.h"

static_assert(std::is_same_v<decltype(&SecurePrintDocHook), HookType<HookSlot::DocumentEvent>>);

namespace {

constexpr UINT kJobNameDialog = 10018;
constexpr int kSecureJobNameBytes = 256;   // the ANSI job name with its NUL
constexpr UINT kApplicationNameChars = 256;
constexpr int kAnsiPathBytes = 520;
constexpr UINT kParameterChars = 1024;

using S = SettingId;

INT Get(DevmodeAccessor* settings, S id)
{
    return settings->GetInt(id);
}

void Put(DevmodeAccessor* settings, S id, INT value)
{
    settings->SetInt(id, value);
}

BOOL Supported(HDC hdc, PrivateEscape escape)
{
    DWORD code = static_cast<DWORD>(escape);
    return ExtEscape(hdc, QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr) > 0;
}

// The sealed bytes stored over the whole field, so no byte of an older password stays.
void StoreSealed(DevmodeAccessor* settings, const BYTE* sealed, DWORD length)
{
    BYTE field[kEncryptedPasswordMaxBytes] = {};
    if (length > kEncryptedPasswordMaxBytes)
        length = kEncryptedPasswordMaxBytes;
    std::memcpy(field, sealed, length);
    settings->Set(S::EncryptedPassword, field, sizeof(field), SettingType::Binary);
    Put(settings, S::EncryptedPasswordLength, static_cast<INT>(length));
    WipeSecret(field, sizeof(field));
}

// Encrypts length bytes of text; stores the result, or a length of 0 when it fails.
void EncryptAndStore(const CryptoPlugin& plugin, DevmodeAccessor* settings, const char* text, DWORD length)
{
    BYTE sealed[kEncryptedPasswordMaxBytes] = {};
    DWORD sealedLength = sizeof(sealed);
    if (plugin.EncryptPassword != nullptr && plugin.EncryptPassword(text, length, sealed, &sealedLength) != 0 &&
        sealedLength <= sizeof(sealed))
        StoreSealed(settings, sealed, sealedLength);
    else
        Put(settings, S::EncryptedPasswordLength, 0);
    WipeSecret(sealed, sizeof(sealed));
}

// CREATEDCPRE / RESETDCPRE: the plug-in's defaults once per DEVMODE, then the option's mode.
void ApplyDefaults(HANDLE printer, PRINTER_INFO_2W* info, DevmodeAccessor* settings)
{
    INT option = 0;
    DWORD size = sizeof(option);
    DevOptStore(printer, info).Get(static_cast<INT>(S::OptionSecurePrint), &option, &size);
    if (option == 0)
        return;
    const INT applied = Get(settings, S::SecureDefaultsApplied);
    if (applied != 0) {
        if (option == 1 || option == 2) {
            Put(settings, S::JobType, 2);
            Put(settings, S::KeepJob, 0);
            Put(settings, S::SecureMode, option);
        }
        return;
    }
    CryptoPlugin plugin;
    if (!LoadCryptoPlugin(printer, &plugin))
        return;
    SecureSettingsRecord record = {};
    // Marked as applied only when the plug-in gave them, so a later DEVMODE tries again.
    if (plugin.GetDefaultSetting != nullptr && plugin.GetDefaultSetting(&record, option == 1 ? 1 : 3) == 1) {
        record.password[sizeof(record.password) - 1] = 0;
        EncryptAndStore(plugin, settings, record.password, static_cast<DWORD>(strlen(record.password)));
        Put(settings, S::SecureParam1, static_cast<INT>(record.param1));
        Put(settings, S::SecureParam2, static_cast<INT>(record.param2));
        Put(settings, S::AskPassword, 1);
        Put(settings, S::KeepingTime, static_cast<INT>(record.keepingTime));
        Put(settings, S::SecureMode, option == 1 ? 1 : 2);
        Put(settings, S::SecureDefaultsApplied,
            static_cast<INT>(option == 1 ? kSecureDefaultsPassword : kSecureDefaultsCard));
    }
    WipeSecret(&record, sizeof(record));
    FreeCryptoPlugin(&plugin);
}

// STARTPAGE: the plug-in path at every page of a secure job, the job name at the job's first.
void SendPageEscapes(HANDLE printer, HDC hdc, const DocumentRecord* record, DevmodeAccessor* settings)
{
    if (Get(settings, S::SecureMode) != 0)
        GetCryptoPluginPath(printer, hdc, nullptr, 0, FALSE);
    if (record != nullptr && record->jobPages != 0)
        return;
    char name[kSecureJobNameBytes] = {};
    ToAnsiText(settings->GetString(S::JobName), name, sizeof(name));
    // The name goes into a quoted PJL value: a setting written by any caller is cleaned here.
    const size_t length = CleanPjlText(name, sizeof(name), name, sizeof(name));
    if (Supported(hdc, PrivateEscape::SecureJobName))
        ExtEscape(hdc, static_cast<int>(PrivateEscape::SecureJobName), static_cast<int>(length + 1), name, 0,
                  nullptr);
}

// DOCUMENTEVENT_ESCAPE: the application's job name, read within its input size and cleaned.
void TakeApplicationJobName(DevmodeHolder* holder, ULONG cbIn, PVOID pvIn)
{
    if (pvIn == nullptr || cbIn < sizeof(DOCEVENT_ESCAPE))
        return;
    const auto* call = static_cast<const DOCEVENT_ESCAPE*>(pvIn);
    if (call->iEscape != static_cast<int>(PrivateEscape::ApplicationJobName) || call->cjInput <= 0 ||
        call->pvInData == nullptr)
        return;
    FunctionData* definition = holder->view != nullptr ? holder->view->Find(S::JobName) : nullptr;
    if (definition == nullptr || definition->dataSize == 0)
        return;
    UINT chars = static_cast<UINT>(call->cjInput) / sizeof(WCHAR);
    if (chars > definition->dataSize - 1)
        chars = definition->dataSize - 1;
    if (chars > kApplicationNameChars - 1)
        chars = kApplicationNameChars - 1;
    WCHAR name[kApplicationNameChars] = {};
    std::memcpy(name, call->pvInData, chars * sizeof(WCHAR));
    name[chars] = 0;
    CleanPjlTextW(name, chars);
    holder->SetString(S::JobName, name);
}

bool IsRawJob(const JOB_INFO_2W* job)
{
    const WCHAR* type = job->pDatatype;
    const char16_t raw[] = u"RAW";
    for (int i = 0; i < 3; ++i) {
        if (type == nullptr || type[i] == 0)
            return false;
        const WCHAR c = type[i] >= u'a' && type[i] <= u'z' ? static_cast<WCHAR>(type[i] - 32) : type[i];
        if (c != raw[i])
            return false;
    }
    return true;
}

// pParameters becomes piece + the old parameters; SetJobW's result is not used.
void PutParameters(HANDLE printer, DWORD jobId, JOB_INFO_2W* job, const WCHAR* piece)
{
    WCHAR text[kParameterChars] = {};
    lstrcpynW(text, piece, kParameterChars);
    if (job->pParameters != nullptr && !AppendParameterPiece(text, kParameterChars, job->pParameters))
        return;
    job->pParameters = text;
    job->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(job), 0);
}

// The pieces one after the other, cut at chars - 1.
void Join(WCHAR* out, UINT chars, std::initializer_list<const WCHAR*> pieces)
{
    out[0] = 0;
    for (const WCHAR* piece : pieces)
        AppendParameterPiece(out, chars, piece);
}

DWORD JobIdOf(const DocumentRecord* record)
{
    return record != nullptr ? record->jobId : kNoJobId;
}

// Step i: the job name asked at print time.
void PromptJobName(HANDLE printer, PRINTER_INFO_2W* info, const DocumentRecord* record, DevmodeHolder* holder)
{
    INT ids[] = {static_cast<INT>(S::JobName)};
    MemOwner<SettingBlock> block(BuildSettingBlockFromIds(holder->view, 1, ids));
    if (!block)
        return;
    SetSettingString(block.Get(), ids[0], holder->accessor->GetString(S::JobName));
    if (RunStandaloneDialog(printer, info, GetActiveWindow(), kJobNameDialog, block.Get()) != 1)
        return;
    WCHAR name[kApplicationNameChars] = {};
    if (const WCHAR* edited = GetSettingString(block.Get(), ids[0]))
        lstrcpynW(name, edited, kApplicationNameChars);
    CleanPjlTextW(name, kApplicationNameChars);
    holder->SetString(S::JobName, name);
    MemOwner<JOB_INFO_2W> job(ReadJobInfo2(printer, JobIdOf(record)));
    if (!job || IsRawJob(job.Get()))
        return;   // a RAW job names itself with the name escape at its first page
    WCHAR escaped[kJobNameParameterChars + 1] = {};
    EscapeParameterValue(name, escaped, kJobNameParameterChars + 1);
    WCHAR piece[kJobNameParameterChars + 16] = {};
    Join(piece, sizeof(piece) / sizeof(piece[0]), {u"JOBNAME=", escaped, u";"});
    PutParameters(printer, JobIdOf(record), job.Get(), piece);
}

// Step ii: the password asked at print time, preset with the stored one.
void PromptPassword(HANDLE printer, DevmodeAccessor* settings)
{
    char password[13] = {};
    CryptoPlugin plugin;
    if (!LoadCryptoPlugin(printer, &plugin))
        return;
    if (plugin.DecryptPassword != nullptr) {
        const BYTE* sealed = nullptr;
        const DWORD length = ClampedPasswordLength(settings, &sealed);
        DWORD room = sizeof(password) - 1;
        if (sealed == nullptr || plugin.DecryptPassword(sealed, length, password, &room) != 1 ||
            room > sizeof(password) - 1)
            std::memset(password, 0, sizeof(password));
        password[sizeof(password) - 1] = 0;
        Put(settings, S::EncryptedPasswordLength, 0);
    }
    if (plugin.DispPasswordUI != nullptr)
        plugin.DispPasswordUI(password);
    password[sizeof(password) - 1] = 0;
    if (plugin.EncryptPassword != nullptr)
        EncryptAndStore(plugin, settings, password, static_cast<DWORD>(strlen(password)));
    WipeSecret(password, sizeof(password));
    FreeCryptoPlugin(&plugin);
}

// Step iii: the ID card's data, encrypted. FALSE when the card could not be read.
BOOL ReadCard(HANDLE printer, PRINTER_INFO_2W* info, DevmodeAccessor* settings)
{
    WCHAR cardPath[MAX_PATH] = {};
    GetCardPluginPath(printer, nullptr, cardPath, MAX_PATH);
    ModuleOwner card(cardPath[0] != 0 ? LoadModule(cardPath) : nullptr);
    CryptoPlugin plugin;
    LoadCryptoPlugin(printer, &plugin);
    WCHAR iniPath[MAX_PATH] = {};
    if (const WCHAR* ini = DriverFileTable(printer, info).FindFile(static_cast<UINT>(FileKind::CapabilityIni)))
        lstrcpynW(iniPath, ini, MAX_PATH);
    auto getCard = card ? reinterpret_cast<PFN_GetCardData>(GetProcAddress(card.Get(), "GetCardData")) : nullptr;
    // Without a card reader the job has no card data: it fails rather than go out unsealed.
    BOOL read = getCard != nullptr && plugin.EncryptPassword != nullptr;
    if (read) {
        char driver[kAnsiPathBytes] = {};
        char ini[kAnsiPathBytes] = {};
        ToAnsiText(info != nullptr ? info->pDriverName : nullptr, driver, sizeof(driver));
        ToAnsiText(iniPath, ini, sizeof(ini));
        char data[kCardDataBytes] = {};
        INT length = kCardDataBytes;
        // A length the buffer cannot hold is a failed read, never a read past the card's data.
        read = getCard(driver, ini, data, &length) != 0 && length >= 0 && length <= kCardDataBytes;
        if (read)
            EncryptAndStore(plugin, settings, data, static_cast<DWORD>(length));
        WipeSecret(data, sizeof(data));
    }
    FreeCryptoPlugin(&plugin);
    return read;
}

// Step v: the encrypted password to the rendering library (RAW) or into the job's parameters.
void HandOverPassword(HANDLE printer, HDC hdc, const DocumentRecord* record, DevmodeAccessor* settings)
{
    MemOwner<JOB_INFO_2W> job(ReadJobInfo2(printer, JobIdOf(record)));
    if (!job)
        return;
    const BYTE* sealed = nullptr;
    const DWORD length = ClampedPasswordLength(settings, &sealed);
    if (IsRawJob(job.Get())) {
        if (Supported(hdc, PrivateEscape::EncryptedPassword))
            ExtEscape(hdc, static_cast<int>(PrivateEscape::EncryptedPassword), static_cast<int>(length),
                      reinterpret_cast<LPCSTR>(sealed), 0, nullptr);
        return;
    }
    BYTE size[4] = {static_cast<BYTE>(length), static_cast<BYTE>(length >> 8), static_cast<BYTE>(length >> 16),
                    static_cast<BYTE>(length >> 24)};
    WCHAR sizeText[9] = {};
    EncodeBytesAsLetters(sizeText, size, 4);
    WCHAR sealedText[2 * kEncryptedPasswordMaxBytes + 1] = {};
    EncodeBytesAsLetters(sealedText, sealed, static_cast<INT>(length));
    WCHAR piece[2 * kEncryptedPasswordMaxBytes + 32] = {};
    Join(piece, sizeof(piece) / sizeof(piece[0]), {u"PWSZ=", sizeText, u";ENCPW=", sealedText, u";"});
    PutParameters(printer, JobIdOf(record), job.Get(), piece);
}

INT StartDocPost(HANDLE printer, PRINTER_INFO_2W* info, HDC hdc, const DocumentRecord* record, DevmodeHolder* holder)
{
    DevmodeAccessor* settings = holder->accessor;
    if (Get(settings, S::JobType) != 2)
        return 1;
    const INT mode = Get(settings, S::SecureMode);
    if (mode == 0 && Get(settings, S::AskJobName) != 0) {
        PromptJobName(printer, info, record, holder);
        return 1;
    }
    if (mode == 1 && Get(settings, S::AskPassword) != 0) {
        PromptPassword(printer, settings);
    } else if (mode == 2) {
        if (!ReadCard(printer, info, settings))
            return DOCUMENTEVENT_FAILURE;
    } else {
        return 1;   // the password already stored goes with the DEVMODE
    }
    HandOverPassword(printer, hdc, record, settings);
    return 1;
}

}  // namespace

INT SecurePrintDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                       ULONG cbIn, PVOID pvIn, ULONG, PVOID)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    DevmodeHolder* holder = record != nullptr ? record->holder : nullptr;
    if (holder == nullptr || holder->accessor == nullptr)
        return 1;
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
        ApplyDefaults(printer, printerInfo, holder->accessor);
        return 1;
    case DOCUMENTEVENT_STARTPAGE:
        SendPageEscapes(printer, hdc, record, holder->accessor);
        return 1;
    case DOCUMENTEVENT_ESCAPE:
        TakeApplicationJobName(holder, cbIn, pvIn);
        return 1;
    case DOCUMENTEVENT_STARTDOCPOST:
        return StartDocPost(printer, printerInfo, hdc, record, holder);
    default:
        return 1;
    }
}
