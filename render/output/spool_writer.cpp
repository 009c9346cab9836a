// The one sink of the printer stream and the secure job's encrypted stream.
// Once JobFlag::WriteFailed is set every write and flush fails: a job that lost bytes,
// or whose plug-in is missing, refused or failing, never reports success or goes out in clear.
#include "render/output/spool_writer.h"

#include <winspool.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"
#include "render/output/commands.h"
#include "render/output/job_trailer.h"

namespace {

// Headers of the frames that carry the plug-in's output: SIZE is the byte count of the data that
// follows, and kUel closes the frame.
constexpr const char* kFrameWrite = "@PJL QELRESOURCEWRITE LOCATION=\"SecureJobAccessor:write\" SIZE=%d\n";
constexpr const char* kFrameStart = "@PJL QELRESOURCEWRITE LOCATION=\"SecureJobAccessor:write_start\" SIZE=%d\n";
constexpr const char* kFrameEnd = "@PJL QELRESOURCEWRITE LOCATION=\"SecureJobAccessor:write_end\" SIZE=%d\n";
constexpr const char* kEndOfJob = "@PJL EOJ NAME = \"END\"\n";
constexpr const WCHAR* kCryptoKey = u"CryptoDll";
constexpr UINT kPluginPathChars = MAX_PATH - 1;   // of the escape payload, without the NUL

// Copies into the open block and hands over each block the moment it is full, so after a
// successful call fill is below kSpoolBlockBytes. A partial block waits for FlushSpool.
BOOL WriteClear(PDEV* pdev, const BYTE* data, DWORD length)
{
    OutputBuffer& spool = pdev->spool;
    if (spool.base == nullptr || spool.fill >= kSpoolBlockBytes) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    // Kept for a failed hand-over. With 10 bytes in the block before the call, a failure on the
    // first block restores fill to 10; once a block has gone out, those 10 went with it and fill
    // becomes 0.
    const DWORD fillBefore = spool.fill;
    bool handedOver = false;
    for (;;) {
        const DWORD room = kSpoolBlockBytes - spool.fill;
        if (room > length) {
            std::memcpy(spool.cursor, data, length);
            spool.cursor += length;
            spool.fill += length;
            return TRUE;
        }
        std::memcpy(spool.cursor, data, room);
        data += room;
        length -= room;
        DWORD written = 0;   // not examined: the spooler takes all or fails
        if (!WritePrinter(pdev->printer, spool.base, kSpoolBlockBytes, &written)) {
            SetJobFlag(pdev, JobFlag::WriteFailed);
            // The bytes of this call are dropped; earlier ones are kept unless already sent.
            spool.fill = handedOver ? 0 : fillBefore;
            spool.cursor = spool.base + spool.fill;
            return FALSE;
        }
        handedOver = true;
        spool.cursor = spool.base;
        spool.fill = 0;
        if (length == 0)
            return TRUE;
    }
}

// Nested writes of the secure stream go out in clear.
class PassThroughScope {
public:
    // Saves the earlier value rather than resetting to 0: WriteFrame also runs inside WriteSecure,
    // which has already set passThrough and still needs it afterwards.
    explicit PassThroughScope(PDEV* pdev) : pdev_(pdev), saved_(pdev->secureJob.passThrough)
    {
        pdev->secureJob.passThrough = 1;
    }
    ~PassThroughScope() { pdev_->secureJob.passThrough = saved_; }
    PassThroughScope(const PassThroughScope&) = delete;
    PassThroughScope& operator=(const PassThroughScope&) = delete;

private:
    PDEV* pdev_;
    DWORD saved_;
};

void WriteBytes(PDEV* pdev, const BYTE* data, DWORD length)
{
    DWORD accepted = 0;
    WriteSpool(pdev, data, length, &accepted);
}

// One resource frame in clear; nothing for an empty plug-in output.
void WriteFrame(PDEV* pdev, const char* header, const BYTE* bytes, DWORD length, bool withSummary)
{
    if (bytes == nullptr || length == 0)
        return;
    // At the end of the job passThrough is 0 when a frame is written; without this scope the frame
    // would be taken as job data and encrypted again.
    PassThroughScope clear(pdev);
    WriteFormatted(pdev, header, length > INT_MAX ? INT_MAX : static_cast<int>(length));
    WriteBytes(pdev, bytes, length);
    if (withSummary)
        WritePrePrintInfo(pdev);
    WriteSpoolText(pdev, kUel);
}

// Encrypts one block of job data and frames the result. FALSE (WriteFailed) when
// it cannot: the block is then lost, so the job must fail.
BOOL EncryptBlock(PDEV* pdev, const BYTE* block, DWORD length)
{
    SecureJobState& secure = pdev->secureJob;
    if (secure.procs.UpdateEncryption == nullptr) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    BYTE* out = nullptr;
    DWORD outLength = 0;
    // 0 means success for this entry. `out` comes from the plug-in and is read only until the
    // frame is written.
    if (secure.procs.UpdateEncryption(secure.context, block, length, &out, &outLength) != 0) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    WriteFrame(pdev, kFrameWrite, out, outLength, false);
    return TRUE;
}

// Collects job data into blocks of kSpoolBlockBytes for EncryptBlock; the first call also sends
// the clear header and starts the plug-in. It is entered only with passThrough at 0, see
// SecureStreamTakesWrites, so setting it to 1 and back to 0 restores the state.
BOOL WriteSecure(PDEV* pdev, const BYTE* data, DWORD length)
{
    SecureJobState& secure = pdev->secureJob;
    secure.passThrough = 1;
    if (secure.startPending != 0) {
        // The header goes out in clear ahead of the start frame, and once: clearing the pointer
        // after the free keeps a later call from sending it again.
        if (secure.clearHeader != nullptr) {
            const DWORD headerLength =
                secure.clearHeaderLength < kClearHeaderBytes ? secure.clearHeaderLength : kClearHeaderBytes;
            WriteBytes(pdev, secure.clearHeader, headerLength);
            MemFree(secure.clearHeader);
            secure.clearHeader = nullptr;
            secure.clearHeaderLength = 0;
            // Hours sit in the high word and minutes in the low one: 0x0001001E is written as
            // 01:30.
            const DWORD keeping = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::KeepingTime));
            WriteKeepingTime(pdev, static_cast<WORD>(keeping >> 16), static_cast<WORD>(keeping & 0xFFFF));
        }
        BeginEncryptedJob(pdev);   // a failure has set JobFlag::WriteFailed
        // Cleared after a failure too, so the plug-in is not loaded anew on each write;
        // WriteFailed stops those writes.
        secure.startPending = 0;
    }
    OutputBuffer& block = pdev->secure;
    BOOL result = !HasJobFlag(pdev, JobFlag::WriteFailed) && block.base != nullptr && block.fill < kSpoolBlockBytes;
    while (result) {
        const DWORD room = kSpoolBlockBytes - block.fill;
        if (room > length) {
            std::memcpy(block.cursor, data, length);
            block.cursor += length;
            block.fill += length;
            break;
        }
        std::memcpy(block.cursor, data, room);
        data += room;
        length -= room;
        result = EncryptBlock(pdev, block.base, kSpoolBlockBytes);
        block.cursor = block.base;
        block.fill = 0;
        if (length == 0)
            break;
    }
    if (!result)
        SetJobFlag(pdev, JobFlag::WriteFailed);   // also without a block buffer: nothing in clear
    secure.passThrough = 0;
    // A nested clear write that failed fails the call too.
    return result && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

// Pass-through bytes wait while a vector document has not sent its job header.
bool HoldsPassThrough(const PDEV* pdev)
{
    return HasJobFlag(pdev, JobFlag::DocStarted) && !HasJobFlag(pdev, JobFlag::HeaderSent) &&
           GetOutputPath(pdev) == OutputPath::Vector;
}

void FreeHeldBytes(PDEV* pdev)
{
    OutputBuffer& held = pdev->heldPassThrough;
    if (held.base != nullptr) {
        // The full capacity is wiped, not only the filled part, and before MemFree, while the
        // block is still owned here.
        WipeSecret(held.base, held.capacity);
        MemFree(held.base);
    }
    held = OutputBuffer{};
}

// Appends to the held bytes, the block doubling as it fills. FALSE (JobFlag::WriteFailed)
// when no room could be had: the bytes would be lost.
BOOL HoldBytes(PDEV* pdev, const BYTE* data, DWORD length)
{
    OutputBuffer& held = pdev->heldPassThrough;
    // fill does not exceed capacity, so the subtraction cannot wrap; with nothing held both are 0,
    // and the first bytes lead to an allocation.
    if (length > held.capacity - held.fill) {
        constexpr ULONGLONG kMaxBytes = std::numeric_limits<DWORD>::max();
        const ULONGLONG needed = ULONGLONG{held.fill} + length;
        // 64-bit sums, capped at the DWORD limit. Capacity 100, fill 90 and 30 new bytes need 120
        // and get 200; a first piece of 300 gets 300.
        const ULONGLONG capacity = std::min(std::max(needed, ULONGLONG{held.capacity} * 2), kMaxBytes);
        BYTE* grown = needed <= kMaxBytes ? static_cast<BYTE*>(MemAlloc(GMEM_FIXED, capacity)) : nullptr;
        if (grown == nullptr) {
            SetJobFlag(pdev, JobFlag::WriteFailed);
            return FALSE;
        }
        const DWORD fill = held.fill;
        if (fill != 0)
            std::memcpy(grown, held.base, fill);
        // Resets held as a whole, hence the saved fill. It has to follow the copy, as it wipes and
        // frees the old block.
        FreeHeldBytes(pdev);
        held.base = grown;
        held.fill = fill;
        held.capacity = static_cast<DWORD>(capacity);
    }
    std::memcpy(held.base + held.fill, data, length);
    held.fill += length;
    held.cursor = held.base + held.fill;
    return TRUE;
}

// Folds ASCII letters only, so the result does not depend on the locale. A shorter name fails at
// its NUL, which is compared with a character of the longer one.
bool SameName(const WCHAR* a, const WCHAR* b)
{
    auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; };
    for (; *a != 0 || *b != 0; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
    }
    return true;
}

// The plug-in path this library will load: the one the capability INI names in its own
// folder, and only when the escape asked for exactly that file. FALSE otherwise.
BOOL AllowedPluginPath(PDEV* pdev, WCHAR* allowed)
{
    const EscapeBuffer& payload = EscapeOf(pdev, EscapeSlot::CryptoPluginPath);
    if (payload.data == nullptr)
        return FALSE;
    WCHAR requested[MAX_PATH] = {};
    // size is in bytes, and an odd last byte is ignored. The cap leaves the last element of the
    // zeroed array as terminator.
    const DWORD chars = payload.size / 2 < kPluginPathChars ? payload.size / 2 : kPluginPathChars;
    for (DWORD i = 0; i < chars; ++i) {
        std::memcpy(&requested[i], payload.data + 2 * i, sizeof(WCHAR));
        if (requested[i] == 0)
            break;
    }
    if (requested[0] == 0)
        return FALSE;

    WCHAR folder[MAX_PATH];
    UINT cut = 0;
    for (UINT i = 0; i < kPdevNameChars && pdev->driverPath[i] != 0; ++i) {
        folder[i] = pdev->driverPath[i];
        if (folder[i] == u'\\')
            cut = i + 1;
    }
    if (cut == 0)
        return FALSE;
    folder[cut] = 0;
    // `allowed` receives the path to load; the requested name is only compared with it and is not
    // itself handed on.
    return GetCapabilityPluginPath(pdev->printer, kCryptoKey, folder, allowed) && SameName(requested, allowed);
}

BOOL BindProcedures(HMODULE module, CryptoProcs* procs)
{
    auto find = [module](const char* name) { return GetProcAddressChecked(module, name); };
    procs->CreateEncryption = reinterpret_cast<PFN_CreateEncryption>(find("CreateEncryption"));
    procs->InitEncryption = reinterpret_cast<PFN_InitEncryption>(find("InitEncryption"));
    procs->InitEncryptionEx = reinterpret_cast<PFN_InitEncryptionEx>(find("InitEncryptionEx"));
    procs->InitEncryptionEx2 = reinterpret_cast<PFN_InitEncryptionEx2>(find("InitEncryptionEx2"));
    procs->UpdateEncryption = reinterpret_cast<PFN_UpdateEncryption>(find("UpdateEncryption"));
    procs->EndEncryption = reinterpret_cast<PFN_EndEncryption>(find("EndEncryption"));
    procs->DeleteEncryption = reinterpret_cast<PFN_DeleteEncryption>(find("DeleteEncryption"));
    procs->EncryptPassword = reinterpret_cast<PFN_EncryptPassword>(find("EncryptPassword"));
    procs->DecryptPassword = reinterpret_cast<PFN_DecryptPassword>(find("DecryptPassword"));
    // InitEncryptionEx2 is the one optional entry, and BeginEncryptedJob tests it to choose the
    // form. If one of the others is absent, the module is refused.
    return procs->CreateEncryption != nullptr && procs->InitEncryption != nullptr &&
           procs->InitEncryptionEx != nullptr && procs->UpdateEncryption != nullptr &&
           procs->EndEncryption != nullptr && procs->DeleteEncryption != nullptr &&
           procs->EncryptPassword != nullptr && procs->DecryptPassword != nullptr;
}

// Which init entry starts the job: Plain when SecureMode is not 2, otherwise Ex2 if the plug-in
// exports it, else Ex. The form also decides how the password's length is kept.
enum class InitForm { Plain, Ex, Ex2 };

// The stored password decrypted into `password` (capacity bytes with the NUL);
// its length, 0 when there is none.
DWORD RecoverPassword(PDEV* pdev, InitForm form, char* password, DWORD capacity)
{
    password[0] = 0;
    DevmodeAccessor* accessor = pdev->holder != nullptr ? pdev->holder->accessor : nullptr;
    if (accessor == nullptr)
        return 0;
    UINT stored = 0;
    const BYTE* sealed = accessor->GetBinary(static_cast<INT>(SettingId::EncryptedPassword), &stored);
    if (sealed == nullptr || stored == 0)
        return 0;
    DWORD sealedLength = stored;
    // Ex hands over the whole stored field. The other forms use the declared length, held between
    // 0 and the stored size: with 64 bytes stored, 24 stays 24, 100 becomes 64 and -1 becomes 0.
    if (form != InitForm::Ex) {
        const INT declared = GetPdevSetting(pdev, SettingId::EncryptedPasswordLength);
        sealedLength = declared < 0 ? 0 : static_cast<DWORD>(declared) < stored ? static_cast<DWORD>(declared) : stored;
    }
    char plain[kCryptoWorkBytes] = {};
    DWORD n = kCryptoWorkBytes;
    DWORD length = 0;
    // This entry reports success with 1, unlike UpdateEncryption with its 0.
    if (pdev->secureJob.procs.DecryptPassword(sealed, sealedLength, plain, &n) == 1) {
        // The plug-in's length is clamped to both buffers.
        length = n < kCryptoWorkBytes ? n : kCryptoWorkBytes;
        if (length > capacity - 1)
            length = capacity - 1;
        std::memcpy(password, plain, length);
    }
    password[length] = 0;
    WipeSecret(plain, sizeof(plain));
    return length;
}

// The password stored again, encrypted by the plug-in; the failure branches differ by form.
void StorePassword(PDEV* pdev, InitForm form, const char* password, DWORD length)
{
    DevmodeAccessor* accessor = pdev->holder != nullptr ? pdev->holder->accessor : nullptr;
    BYTE sealed[kCryptoWorkBytes] = {};
    DWORD m = kCryptoWorkBytes;
    // m goes in as the buffer's size and comes back as the encrypted length, which is capped
    // before it serves as an index.
    const INT ok = pdev->secureJob.procs.EncryptPassword(password, length, sealed, &m);
    if (m > kCryptoWorkBytes)
        m = kCryptoWorkBytes;
    // The whole field is written so that no byte of an older password stays behind.
    std::memset(sealed + (ok != 0 ? m : 0), 0, kCryptoWorkBytes - (ok != 0 ? m : 0));
    constexpr SettingId binary = SettingId::EncryptedPassword;
    // On success the full field is stored, and its length too unless the form is Plain. On failure
    // Plain stores the field as zeroes, while the Ex forms leave the stored field and set the
    // length to 0.
    if (ok != 0) {
        if (accessor != nullptr)
            accessor->Set(binary, sealed, kCryptoWorkBytes, SettingType::Binary);
        if (form != InitForm::Plain)
            SetPdevSetting(pdev, SettingId::EncryptedPasswordLength, static_cast<INT>(m));
    } else if (form == InitForm::Plain) {
        if (accessor != nullptr)
            accessor->Set(binary, sealed, kCryptoWorkBytes, SettingType::Binary);
    } else {
        SetPdevSetting(pdev, SettingId::EncryptedPasswordLength, 0);
    }
    WipeSecret(sealed, sizeof(sealed));
}

// A short piece copied inline with fixed-size moves (two overlapping ones per size
// class); the command writers' pieces are mostly a few bytes, where a library call
// costs more than the copy. Longer pieces go to memcpy.
inline void CopyPiece(BYTE* to, const BYTE* from, DWORD length)
{
    // Copies the first and the last `size` bytes, which may overlap and together cover lengths
    // from size to 2 * size: 11 bytes with size 8 are 0 to 7 and 3 to 10. The constant type gives
    // each memcpy a size known at compile time.
    auto pair = [&](auto size) {
        std::memcpy(to, from, size);
        std::memcpy(to + length - size, from + length - size, size);
    };
    if (length > 64) {
        std::memcpy(to, from, length);
    } else if (length >= 32) {
        pair(std::integral_constant<size_t, 32>{});
    } else if (length >= 16) {
        pair(std::integral_constant<size_t, 16>{});
    } else if (length >= 8) {
        pair(std::integral_constant<size_t, 8>{});
    } else if (length >= 4) {
        pair(std::integral_constant<size_t, 4>{});
    } else if (length > 0) {
        // For 1 to 3 bytes these indices cover the piece: length 1 gives 0, 0, 0, length 2 gives
        // 0, 1, 1 and length 3 gives 0, 1, 2.
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

// WriteSpool's every case: the checks, a block handed over, the secure stream. Out of
// line, so that the common path saves no registers.
[[gnu::noinline]] BOOL WriteSpoolFully(PDEV* pdev, const BYTE* data, DWORD length, DWORD* accepted)
{
    if (pdev == nullptr)
        return FALSE;
    // An empty write succeeds before the other tests, so also with null data or in a failed job.
    if (length == 0 && accepted != nullptr) {
        *accepted = 0;
        return TRUE;
    }
    if (data == nullptr || accepted == nullptr)
        return FALSE;
    *accepted = 0;
    pdev->output.switchMark = 0;
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    // All or nothing for the caller: accepted is the full length or stays 0, even if a part has
    // reached the printer.
    const BOOL result = SecureStreamTakesWrites(pdev) ? WriteSecure(pdev, data, length) : WriteClear(pdev, data, length);
    if (result)
        *accepted = length;
    return result;
}

}  // namespace

void DecideSecureStream(PDEV* pdev)
{
    const bool on = GetOutputPath(pdev) == OutputPath::Vector && GetPdevSetting(pdev, SettingId::SecureMode) != 0;
    pdev->secureJob.streamOn = on ? 1 : 0;
}

bool SecureStreamTakesWrites(const PDEV* pdev)
{
    // passThrough is what lets the framing code write through the same WriteSpool without its
    // bytes coming back as job data.
    return pdev->secureJob.streamOn != 0 && pdev->secureJob.passThrough == 0;
}

BOOL WriteSpool(PDEV* pdev, const BYTE* data, DWORD length, DWORD* accepted)
{
    // The common case: clear bytes that fit in the open block with room to spare (its
    // capacity is 0 while there is none). Everything else takes the full path.
    if (pdev != nullptr && data != nullptr && accepted != nullptr && length != 0 &&
        !HasJobFlag(pdev, JobFlag::WriteFailed) && !SecureStreamTakesWrites(pdev)) {
        OutputBuffer& spool = pdev->spool;
        // Strictly below, so a write that fills the block goes to WriteClear, which sends it; the
        // 64-bit sum keeps a huge length from wrapping past the test.
        if (ULONGLONG{spool.fill} + length < spool.capacity) {
            BYTE* at = spool.cursor;
            spool.cursor += length;
            spool.fill += length;
            pdev->output.switchMark = 0;
            *accepted = length;
            CopyPiece(at, data, length);   // last, so that little is kept across the copy
            return TRUE;
        }
    }
    return WriteSpoolFully(pdev, data, length, accepted);
}

BOOL WritePassThrough(PDEV* pdev, const BYTE* data, DWORD length)
{
    if (pdev == nullptr || (data == nullptr && length != 0))
        return FALSE;
    if (!HoldsPassThrough(pdev)) {
        DWORD accepted = 0;
        return WriteSpool(pdev, data, length, &accepted) && accepted == length ? TRUE : FALSE;
    }
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    return length == 0 || HoldBytes(pdev, data, length) ? TRUE : FALSE;
}

// Uses WriteSpool and not WritePassThrough, so the bytes are not held again; with the secure
// stream on they are encrypted like job data. The held block is freed whatever the result.
BOOL SendHeldPassThrough(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    OutputBuffer& held = pdev->heldPassThrough;
    DWORD accepted = 0;
    const BOOL sent = held.fill == 0 || WriteSpool(pdev, held.base, held.fill, &accepted);
    FreeHeldBytes(pdev);
    return sent && !HasJobFlag(pdev, JobFlag::WriteFailed) ? TRUE : FALSE;
}

BOOL WriteSpoolText(PDEV* pdev, const char* text)
{
    if (text == nullptr)
        return FALSE;
    DWORD accepted = 0;
    return WriteSpool(pdev, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text)), &accepted);
}

// Hands over the partial block of the clear spool. The secure block is left alone:
// FlushSecureBuffer has to run first for those bytes to be included.
BOOL FlushSpool(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    pdev->output.switchMark = 0;
    if (pdev->printer == nullptr)
        SetJobFlag(pdev, JobFlag::WriteFailed);   // nothing could ever be handed over
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    OutputBuffer& spool = pdev->spool;
    if (spool.base == nullptr || spool.fill == 0)
        return TRUE;
    DWORD written = 0;
    // On failure the bytes stay in the block, but WriteFailed keeps a later flush from sending
    // them again.
    if (!WritePrinter(pdev->printer, spool.base, spool.fill, &written)) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    spool.cursor = spool.base;
    spool.fill = 0;
    return TRUE;
}

BOOL WriteFormatted(PDEV* pdev, const char* format, int value)
{
    char line[kFormattedLineBytes];
    const int length = std::snprintf(line, sizeof(line), format, value);
    if (length > 0) {
        // snprintf returns the length the text would need, so a longer line is cut to what the
        // buffer holds without its NUL.
        const DWORD kept = static_cast<DWORD>(length) < sizeof(line) ? static_cast<DWORD>(length) : sizeof(line) - 1;
        WriteBytes(pdev, reinterpret_cast<const BYTE*>(line), kept);
    }
    return TRUE;
}

// Goes out in clear or encrypted by the state of passThrough; WriteSecure calls it with the flag
// set. The result is TRUE even when a write fails, which shows only in WriteFailed.
BOOL WriteKeepingTime(PDEV* pdev, WORD hours, WORD minutes)
{
    char line[kFormattedLineBytes];
    const int length = FormatText(line, sizeof(line), "@PJL QELAUXJOBINFO DATA=\"KeepingTime=%02d:%02d\"\r\n",
                                  static_cast<int>(hours), static_cast<int>(minutes));
    WriteBytes(pdev, reinterpret_cast<const BYTE*>(line), static_cast<DWORD>(length));
    if (GetPdevSetting(pdev, SettingId::SecureMode) == 2)
        WriteSpoolText(pdev, "@PJL COMMENT ICCARDJOB\n");
    return TRUE;
}

// Encrypts the partial block left by WriteSecure, which itself encrypts only full ones. An empty
// block is a success even in a failed job, so EndEncryptedJob tests the flag again.
BOOL FlushSecureBuffer(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    OutputBuffer& block = pdev->secure;
    if (block.base == nullptr || block.fill == 0)
        return TRUE;
    if (HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    SecureJobState& secure = pdev->secureJob;
    if (secure.procs.UpdateEncryption == nullptr) {
        block.cursor = block.base;   // no plug-in: the data can only be dropped
        block.fill = 0;
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    BYTE* out = nullptr;
    DWORD outLength = 0;
    if (secure.procs.UpdateEncryption(secure.context, block.base, block.fill, &out, &outLength) != 0) {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    }
    WriteFrame(pdev, kFrameWrite, out, outLength, false);
    block.cursor = block.base;
    block.fill = 0;
    return TRUE;
}

// Loads the allowed plug-in, binds it, creates its context, passes it the password and writes the
// start frame. A refusal sets WriteFailed, which stops the job's later writes.
BOOL BeginEncryptedJob(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    SecureJobState& secure = pdev->secureJob;
    if (secure.streamOn == 0)
        return TRUE;
    const INT mode = GetPdevSetting(pdev, SettingId::SecureMode);
    ReleaseCryptoPlugin(pdev);
    // Without its plug-in the job's data can only be dropped: the job fails.
    auto refuse = [pdev] {
        SetJobFlag(pdev, JobFlag::WriteFailed);
        return FALSE;
    };
    WCHAR path[MAX_PATH];
    if (!AllowedPluginPath(pdev, path))
        return refuse();
    // The owner unloads the module on a refusal below; Release hands it to secure.module once the
    // procedures are bound.
    ModuleOwner module(LoadModule(path));
    if (!module)
        return refuse();
    CryptoProcs procs{};
    if (!BindProcedures(module.Get(), &procs))
        return refuse();
    secure.module = module.Release();
    // Has to be set before RecoverPassword and StorePassword, which call through secureJob.procs.
    secure.procs = procs;
    secure.context = procs.CreateEncryption();

    const InitForm form = mode != 2                           ? InitForm::Plain
                          : procs.InitEncryptionEx2 != nullptr ? InitForm::Ex2
                                                               : InitForm::Ex;
    BYTE* start = nullptr;
    DWORD startLength = 0;
    if (form == InitForm::Ex2) {
        CryptoParamsEx2 params{};
        params.Param1 = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::SecureParam1));
        const DWORD n = RecoverPassword(pdev, form, params.Password, sizeof(params.Password));
        procs.InitEncryptionEx2(secure.context, 2, &params, n, &start, &startLength);
        StorePassword(pdev, form, params.Password, n);
        WipeSecret(&params, sizeof(params));
    } else {
        CryptoParams params{};
        params.Param1 = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::SecureParam1));
        params.Param2 = static_cast<DWORD>(GetPdevSetting(pdev, SettingId::SecureParam2));
        const DWORD n = RecoverPassword(pdev, form, params.Password, sizeof(params.Password));
        if (form == InitForm::Ex)
            procs.InitEncryptionEx(secure.context, &params, n, &start, &startLength);
        else
            procs.InitEncryption(secure.context, &params, &start, &startLength);
        // Ex keeps the counted length, so a NUL inside the password survives; Plain has no length
        // argument and is measured up to the first NUL, after the init call.
        const DWORD stored = form == InitForm::Ex ? n : static_cast<DWORD>(std::strlen(params.Password));
        StorePassword(pdev, form, params.Password, stored);
        WipeSecret(&params, sizeof(params));
    }
    WriteFrame(pdev, kFrameStart, start, startLength, false);
    return TRUE;
}

// The order matters: remaining data, the end block, the job's end in clear, then the context and
// last the module, whose entries the earlier steps call. A failed step does not stop the later
// ones, so the plug-in is released in that case too.
BOOL EndEncryptedJob(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    if (pdev->secureJob.streamOn == 0)
        return TRUE;
    BOOL result = FlushSecureBuffer(pdev);
    SecureJobState& secure = pdev->secureJob;
    if (secure.procs.EndEncryption != nullptr) {
        BYTE* out = nullptr;
        DWORD outLength = 0;
        // Without its end block the encrypted stream cannot be read: the job fails.
        if (secure.procs.EndEncryption(secure.context, &out, &outLength) == 0)
            WriteFrame(pdev, kFrameEnd, out, outLength, true);
        else
            SetJobFlag(pdev, JobFlag::WriteFailed);
    }
    {
        // Without the scope these lines would be collected as job data in the secure block, after
        // its last flush.
        PassThroughScope clear(pdev);
        WriteSpoolText(pdev, kEndOfJob);
        WriteSpoolText(pdev, kUel);
    }
    if (secure.procs.DeleteEncryption != nullptr) {
        // Here 1 is success; a failure makes the result FALSE without setting WriteFailed.
        if (secure.procs.DeleteEncryption(secure.context) != 1)
            result = FALSE;
        secure.context = 0;
    }
    ReleaseCryptoPlugin(pdev);
    return result && !HasJobFlag(pdev, JobFlag::WriteFailed);
}

// May be called again or with nothing loaded. It does not end the context: EndEncryptedJob calls
// DeleteEncryption first, while the entry can still be reached.
void ReleaseCryptoPlugin(PDEV* pdev)
{
    if (pdev == nullptr)
        return;
    SecureJobState& secure = pdev->secureJob;
    if (secure.module != nullptr)
        FreeModule(secure.module);
    secure.module = nullptr;
    secure.procs = CryptoProcs{};
    secure.context = 0;
}

// TRUE means carry on. FALSE stops the caller, after a lost write as well as after a cancel; the
// printer reset is sent only for the cancel.
BOOL CheckAbort(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    if (!EngCheckAbort(pso))
        return TRUE;
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);   // leave the printer reset
    return FALSE;
}

BOOL AllocOutputBuffers(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    FreeOutputBuffers(pdev);
    const DWORD rowBytes = pdev->flow.rowBytes;
    // A request for 0 bytes gets 1, so a null result can be read as a failed allocation.
    auto fresh = [](DWORD bytes) { return static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, bytes != 0 ? bytes : 1)); };
    auto make = [&](OutputBuffer* buffer, DWORD bytes) {
        buffer->base = fresh(bytes);
        buffer->cursor = buffer->base;
        buffer->fill = 0;
        // Capacity stays 0 without a block, which keeps WriteSpool off its short path.
        buffer->capacity = buffer->base != nullptr ? bytes : 0;
        return buffer->base != nullptr;
    };
    // The first test keeps rowBytes plus the extra from wrapping into a small block. The chain
    // stops at the first failure, and what was made by then is released below.
    bool ok = rowBytes <= UINT_MAX - kStagingExtraBytes && make(&pdev->spool, kSpoolBlockBytes) &&
              make(&pdev->secure, kSpoolBlockBytes) && make(&pdev->staging, rowBytes + kStagingExtraBytes);
    for (UINT i = 0; ok && i < 2; ++i)
        ok = (pdev->rowBuffer[i] = fresh(rowBytes + 1)) != nullptr;
    if (ok)
        ok = (pdev->coderBuffer = fresh(rowBytes)) != nullptr;
    if (ok)
        return TRUE;
    // A failure also gives up the document name, which is not one of these buffers; its pointer is
    // cleared so that it is not freed twice.
    if (pdev->documentName != nullptr)
        MemFree(pdev->documentName);
    pdev->documentName = nullptr;
    FreeOutputBuffers(pdev);
    return FALSE;
}

// Does not flush: bytes still waiting in a block are lost, so FlushSpool has to come first when
// they matter.
BOOL FreeOutputBuffers(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    // The job header's secrets (PINs, passwords) pass through the spool and block buffers.
    for (OutputBuffer* buffer : {&pdev->spool, &pdev->secure, &pdev->staging}) {
        if (buffer->base != nullptr) {
            if (buffer != &pdev->staging)
                WipeSecret(buffer->base, buffer->capacity);
            MemFree(buffer->base);
        }
        *buffer = OutputBuffer{};
    }
    FreeHeldBytes(pdev);
    for (BYTE*& row : pdev->rowBuffer) {
        if (row != nullptr)
            MemFree(row);
        row = nullptr;
    }
    if (pdev->coderBuffer != nullptr)
        MemFree(pdev->coderBuffer);
    pdev->coderBuffer = nullptr;
    pdev->output.switchMark = 0;
    return TRUE;
}
