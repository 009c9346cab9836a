// Adaptive-compression rows: the three coders, the 2 x 2 halving of 1-bit patterns and
// the two record builders. Records are staged whole: a block is sent before a record
// that would not fit, so no record is ever split between two ESC*b#W blocks.
#include "render/output/adaptive_rows.h"

#include <climits>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD kMaxRecordCount = 0xFFFF;
constexpr DWORD kMaxDeltaGap = 1024;
constexpr DWORD kPixelBytes = 3;

// The coder results compared as unsigned: -1 is the largest.
DWORD Rank(INT length)
{
    return length < 0 ? UINT_MAX : static_cast<DWORD>(length);
}

// --- PackBits over units of `unit` bytes. The walk keeps the reserved control byte of
// the record being built, the pending literal and the current run.
class PackBitsWriter {
public:
    PackBitsWriter(DWORD limit, DWORD unit, BYTE* out) : limit_(limit), unit_(unit), out_(out) {}

    bool JoinLiteral(const BYTE* unit, DWORD count)
    {
        for (DWORD i = 0; i < count; ++i) {
            if (!Put(pos_, unit))
                return false;
            pos_ += unit_;
            ++literal_;
        }
        return true;
    }
    bool CloseLiteral()
    {
        if (literal_ == 0)
            return true;
        out_[control_] = static_cast<BYTE>(literal_ - 1);
        return Reserve(pos_);
    }
    bool Repeat(const BYTE* unit, DWORD count)
    {
        if (!CloseLiteral())
            return false;
        out_[control_] = static_cast<BYTE>(257 - count);
        if (!Put(control_ + 1, unit))
            return false;
        return Reserve(control_ + 1 + unit_);
    }
    // The trailing literal's control byte and the 0xFF 0x00 after it.
    bool EndWithLiteral()
    {
        out_[control_] = static_cast<BYTE>(literal_ - 1);
        if (pos_ + 2 > limit_)
            return false;
        out_[pos_] = 0xFF;
        out_[pos_ + 1] = 0x00;
        pos_ += 2;
        return true;
    }
    DWORD Literal() const { return literal_; }
    // The code's length once the last record is a repeat (its reserved byte not counted).
    DWORD RepeatEnd() const { return control_; }
    DWORD LiteralEnd() const { return pos_; }
    bool Start() { return Reserve(0); }

private:
    bool Put(DWORD at, const BYTE* unit)
    {
        if (at + unit_ > limit_)
            return false;
        for (DWORD i = 0; i < unit_; ++i)
            out_[at + i] = unit[i];
        return true;
    }
    bool Reserve(DWORD at)
    {
        if (at >= limit_)
            return false;
        control_ = at;
        pos_ = at + 1;
        literal_ = 0;
        return true;
    }

    DWORD limit_;
    DWORD unit_;
    BYTE* out_;
    DWORD control_ = 0;
    DWORD pos_ = 1;
    DWORD literal_ = 0;
};

bool SameUnit(const BYTE* a, const BYTE* b, DWORD unit)
{
    for (DWORD i = 0; i < unit; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The run of P with r units ends: a repeat for 3 or more (2 with no literal pending),
// else the units join the literal.
bool EndRun(PackBitsWriter& writer, const BYTE* p, DWORD r)
{
    if (r >= 3 || (r == 2 && writer.Literal() == 0))
        return writer.Repeat(p, r);
    return writer.JoinLiteral(p, r);
}

INT PackUnits(DWORD length, const BYTE* source, BYTE* out, DWORD unit)
{
    const DWORD units = length / unit;
    if (units == 0)
        return -1;
    PackBitsWriter writer(length, unit, out);
    if (!writer.Start())
        return -1;
    const BYTE* p = source;
    DWORD r = 1;
    for (DWORD i = 1; i < units; ++i) {
        const BYTE* q = source + i * unit;
        if (SameUnit(p, q, unit)) {
            ++r;
        } else {
            if (!EndRun(writer, p, r))
                return -1;
            p = q;
            r = 1;
        }
        if (writer.Literal() + r > 128) {
            if (writer.Literal() != 0) {
                if (!writer.CloseLiteral())
                    return -1;
            } else {
                if (!writer.Repeat(p, 128))
                    return -1;
                r = 1;
            }
        }
    }
    if (r > 1) {
        if (!writer.Repeat(p, r))
            return -1;
        return static_cast<INT>(writer.RepeatEnd());
    }
    if (!writer.JoinLiteral(p, 1) || !writer.EndWithLiteral())
        return -1;
    return static_cast<INT>(writer.LiteralEnd());
}

// --- staging

DWORD StagingLimit(const PDEV* pdev)
{
    return pdev->staging.capacity < kMaxBlockBytes ? pdev->staging.capacity : kMaxBlockBytes;
}

void PutHeader(BYTE* at, BYTE type, DWORD count)
{
    at[0] = type;
    at[1] = static_cast<BYTE>(count >> 8);
    at[2] = static_cast<BYTE>(count & 0xFF);
}

// A record of rows (no data) into the staging buffer; the caller checked the room.
void StageCountRecord(PDEV* pdev, BYTE type, DWORD count)
{
    StagingBuffer& staging = pdev->staging;
    PutHeader(staging.cursor, type, count);
    staging.cursor += kRecordHeaderBytes;
    staging.fill += kRecordHeaderBytes;
}

// Codes the row behind a record header at the staging cursor (delta in place, PackBits
// through the coder buffer) and stages the chosen record. Room for a header and the
// row is there; the coder buffer holds `length` bytes.
void StageCodedRow(PDEV* pdev, const BYTE* row, DWORD length, const BYTE* seed, bool pixels,
                   bool rawWhenBothFail)
{
    StagingBuffer& staging = pdev->staging;
    BYTE* data = staging.cursor + kRecordHeaderBytes;
    const INT packed = pixels ? (length % kPixelBytes == 0 ? PackBitsPixelRow(length, row, pdev->coderBuffer) : -1)
                              : PackBitsRow(length, row, pdev->coderBuffer);
    const INT delta = DeltaRowEncode(length, row, seed, data);
    BYTE type = kRecordUnencoded;
    DWORD count = length;
    if (rawWhenBothFail) {   // band rows: raw only when neither coder helps
        if (packed >= 0 || delta >= 0) {
            type = Rank(packed) <= Rank(delta) ? kRecordPackBits : kRecordDelta;
            count = type == kRecordPackBits ? static_cast<DWORD>(packed) : static_cast<DWORD>(delta);
        }
    } else if (!(length <= Rank(packed) && length <= Rank(delta))) {
        type = Rank(packed) <= Rank(delta) ? kRecordPackBits : kRecordDelta;
        count = type == kRecordPackBits ? static_cast<DWORD>(packed) : static_cast<DWORD>(delta);
    }
    if (type == kRecordUnencoded)
        std::memcpy(data, row, length);
    else if (type == kRecordPackBits)
        std::memcpy(data, pdev->coderBuffer, count);
    PutHeader(staging.cursor, type, count);
    staging.cursor += kRecordHeaderBytes + count;
    staging.fill += kRecordHeaderBytes + count;
}

// Room for `need` more bytes in the block being staged, sending it first when it is full
// enough or the bytes would not fit. FALSE when a write failed or they cannot fit at all.
BOOL MakeRoom(PDEV* pdev, DWORD need, BOOL (*flush)(PDEV*))
{
    const DWORD limit = StagingLimit(pdev);
    if (need > limit)
        return FALSE;
    if (pdev->staging.fill > kBlockFlushBytes || pdev->staging.fill + need > limit) {
        flush(pdev);
        if (HasJobFlag(pdev, JobFlag::WriteFailed))
            return FALSE;
    }
    return TRUE;
}

bool CanStage(const PDEV* pdev, DWORD length)
{
    return pdev->staging.base != nullptr && pdev->coderBuffer != nullptr && length <= pdev->flow.rowBytes;
}

// The staged records, the pending duplicates and the raster graphic's end, after a row
// that could not be staged.
void CloseRasterGraphic(PDEV* pdev)
{
    if (pdev->staging.base != nullptr) {
        if (pdev->output.pendingRowRecord != 0 && pdev->staging.fill + kRecordHeaderBytes > StagingLimit(pdev))
            FlushRasterData(pdev);
        FlushPendingRasterRecord(pdev);
        if (pdev->staging.fill != 0)
            FlushRasterData(pdev);
    }
    pdev->output.pendingRowRecord = 0;
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b*r", 'c', nullptr, TRUE);
}

// Length without the trailing bytes that are 0 in both row and seed.
DWORD TrimmedLength(const BYTE* row, const BYTE* seed, DWORD length)
{
    while (length != 0 && row[length - 1] == 0 && seed[length - 1] == 0)
        --length;
    return length;
}

bool SameBytes(const BYTE* a, const BYTE* b, DWORD length)
{
    for (DWORD i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

BOOL StageBandCount(PDEV* pdev, BYTE type, DWORD* pending)
{
    if (*pending == 0)
        return TRUE;
    if (!MakeRoom(pdev, kRecordHeaderBytes, FlushRasterBlock))
        return FALSE;
    StageCountRecord(pdev, type, *pending);
    *pending = 0;
    return TRUE;
}

}  // namespace

INT PackBitsRow(DWORD length, const BYTE* source, BYTE* out)
{
    if (length == 0)
        return -1;
    // Byte PackBits: runs of 3 and more repeat, longer runs split at 128, a split-off
    // rest of 2 repeats too; the rest are literals of up to 128 bytes.
    DWORD o = 0;
    DWORD literalStart = 0;
    DWORD literal = 0;
    auto closeLiteral = [&]() -> bool {
        if (literal == 0)
            return true;
        if (o + 1 + literal >= length)
            return false;
        out[o] = static_cast<BYTE>(literal - 1);
        std::memcpy(out + o + 1, source + literalStart, literal);
        o += 1 + literal;
        literal = 0;
        return true;
    };
    DWORD i = 0;
    while (i < length) {
        DWORD run = 1;
        while (i + run < length && source[i + run] == source[i])
            ++run;
        if (run >= 3) {
            if (!closeLiteral())
                return -1;
            while (run >= 2) {
                const DWORD chunk = run > 128 ? 128 : run;
                if (o + 2 >= length)
                    return -1;
                out[o] = static_cast<BYTE>(257 - chunk);
                out[o + 1] = source[i];
                o += 2;
                i += chunk;
                run -= chunk;
            }
            if (run == 0)
                continue;
            run = 1;   // a single byte left of a split run starts a literal
        }
        for (DWORD k = 0; k < run; ++k) {
            if (literal == 0)
                literalStart = i;
            ++literal;
            ++i;
            if (literal == 128 && !closeLiteral())
                return -1;
        }
    }
    if (literal == 0)
        return static_cast<INT>(o);
    if (!closeLiteral() || o + 2 >= length)
        return -1;
    out[o] = 0xFF;
    out[o + 1] = 0x00;
    return static_cast<INT>(o + 2);
}

INT PackBitsPixelRow(DWORD length, const BYTE* source, BYTE* out)
{
    return PackUnits(length, source, out, kPixelBytes);
}

INT DeltaRowEncode(DWORD length, const BYTE* row, const BYTE* seed, BYTE* out)
{
    const DWORD limit = length < 1 ? 0 : length - 1;   // the code must stay below this
    DWORD o = 0;
    DWORD i = 0;
    DWORD groupEnd = 0;   // end of the previous group
    while (i < length) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        const DWORD offset = i - groupEnd;
        if (offset >= kMaxDeltaGap)
            return -1;
        DWORD count = 1;
        while (count < 8 && i + count < length && row[i + count] != seed[i + count])
            ++count;
        const DWORD extra = offset >= 31 ? (offset - 31) / 255 + 1 : 0;
        if (o + 1 + extra + count >= limit)
            return -1;
        out[o++] = static_cast<BYTE>(((count - 1) << 5) | (offset >= 31 ? 31 : offset));
        if (offset >= 31) {
            DWORD rest = offset - 31;
            while (rest >= 255) {
                out[o++] = 255;
                rest -= 255;
            }
            out[o++] = static_cast<BYTE>(rest);
        }
        std::memcpy(out + o, row + i, count);
        o += count;
        i += count;
        groupEnd = i;
    }
    return static_cast<INT>(o);
}

DWORD HalveBitmap1bpp(DWORD width, BYTE* bitmap, DWORD height, DWORD* rowBytes)
{
    const DWORD s = (width + 7) / 8;
    const DWORD s2 = (s + 1) / 2;
    *rowBytes = s2;
    const DWORD rows = height / 2;
    for (DWORD j = 0; j < rows; ++j) {
        const BYTE* top = bitmap + 2 * j * s;
        const BYTE* bottom = top + s;
        for (DWORD k = 0; k < s2; ++k) {
            // Two input bytes (the second absent past an odd row end) give one output byte.
            BYTE result = 0;
            for (DWORD half = 0; half < 2; ++half) {
                const DWORD index = 2 * k + half;
                if (index >= s)
                    break;
                const BYTE t = top[index];
                const BYTE b = bottom[index];
                // Each input byte is two groups of four columns: blocks (0,1) and (2,3) of a group.
                for (DWORD group = 0; group < 2; ++group) {
                    bool out[2];
                    bool loneTopLeft = false;
                    for (DWORD block = 0; block < 2; ++block) {
                        const DWORD shift = 6 - 4 * group - 2 * block;
                        const DWORD tl = (t >> (shift + 1)) & 1, tr = (t >> shift) & 1;
                        const DWORD bl = (b >> (shift + 1)) & 1, br = (b >> shift) & 1;
                        out[block] = tl + tr + bl + br >= 2;
                        if (block == 0)
                            loneTopLeft = tl == 1 && tr + bl + br == 0;
                    }
                    if (loneTopLeft && !out[1])
                        out[0] = true;
                    const DWORD bit = 7 - (4 * half + 2 * group);
                    result |= static_cast<BYTE>((out[0] ? 1u : 0u) << bit);
                    result |= static_cast<BYTE>((out[1] ? 1u : 0u) << (bit - 1));
                }
            }
            bitmap[j * s2 + k] = result;
        }
    }
    return rows;
}

BOOL AddAdaptiveRow(const BYTE* row, DWORD length, BYTE* seed, PDEV* pdev, DWORD bitsPerPixel)
{
    if (GetPdevSetting(pdev, SettingId::ColorMode) == 0)
        length = TrimmedLength(row, seed, length);
    if (length != 0 && SameBytes(row, seed, length)) {
        if (++pdev->output.pendingRowRecord < kMaxRecordCount)
            return TRUE;
        // A full count goes out now; the record holds 16 bits.
        if (!MakeRoom(pdev, kRecordHeaderBytes, FlushRasterData))
            return FALSE;
        FlushPendingRasterRecord(pdev);
        return !HasJobFlag(pdev, JobFlag::WriteFailed);
    }
    if (!CanStage(pdev, length)) {
        CloseRasterGraphic(pdev);
        return FALSE;
    }
    if (!MakeRoom(pdev, 2 * kRecordHeaderBytes + length, FlushRasterData)) {
        if (!HasJobFlag(pdev, JobFlag::WriteFailed))
            CloseRasterGraphic(pdev);
        return FALSE;
    }
    FlushPendingRasterRecord(pdev);
    const bool pixels = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::PixelRowPackBits) != 0 &&
                        bitsPerPixel >= 16 && bitsPerPixel <= 32;
    StageCodedRow(pdev, row, length, seed, pixels, false);
    std::memcpy(seed, row, length);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL AddBandRow(BYTE* row, DWORD length, BYTE* seed, PDEV* pdev)
{
    if (GetPdevSetting(pdev, SettingId::NegativeImage) != 0) {
        for (DWORD i = 0; i < length; ++i)
            row[i] = static_cast<BYTE>(~row[i]);
    }
    OutputState& state = pdev->output;
    if (TrimmedLength(row, row, length) == 0) {
        // The printer's seed is zeros after the empty-row record; rows after it are coded so.
        MemSet(seed, 0, length);
        if (++state.pendingEmptyRows < kMaxRecordCount)
            return TRUE;
        return FlushPendingBandRecords(pdev);
    }
    length = TrimmedLength(row, seed, length);
    if (!CanStage(pdev, length))
        return FALSE;
    if (state.pendingEmptyRows != 0 && !FlushPendingBandRecords(pdev))
        return FALSE;
    if (SameBytes(row, seed, length)) {
        if (++state.pendingDuplicateRows < kMaxRecordCount)
            return TRUE;
        return StageBandCount(pdev, kRecordDuplicateRows, &state.pendingDuplicateRows);
    }
    if (!StageBandCount(pdev, kRecordDuplicateRows, &state.pendingDuplicateRows) ||
        !MakeRoom(pdev, kRecordHeaderBytes + length, FlushRasterBlock))
        return FALSE;
    StageCodedRow(pdev, row, length, seed, false, true);
    std::memcpy(seed, row, length);
    if (pdev->staging.fill >= kBlockFlushBytes)
        FlushRasterBlock(pdev);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL FlushPendingBandRecords(PDEV* pdev)
{
    OutputState& state = pdev->output;
    return StageBandCount(pdev, kRecordDuplicateRows, &state.pendingDuplicateRows) &&
           StageBandCount(pdev, kRecordEmptyRows, &state.pendingEmptyRows);
}

BOOL AppendRasterData(PDEV* pdev, const BYTE* data, DWORD length, BOOL flush)
{
    StagingBuffer& staging = pdev->staging;
    if (staging.base == nullptr || length > staging.capacity - staging.fill)
        return FALSE;
    std::memcpy(staging.cursor, data, length);
    staging.cursor += length;
    staging.fill += length;
    if (flush && staging.fill >= kBlockFlushBytes)
        return FlushRasterBlock(pdev);
    return TRUE;
}

BOOL FlushRasterBlock(PDEV* pdev)
{
    StagingBuffer& staging = pdev->staging;
    SetHpgl2Mode(pdev, FALSE);
    char count[12];
    FormatText(count, sizeof(count), "%u", staging.fill);
    WritePclEscape(pdev, "\x1b*b", 'm', "5", FALSE);
    WritePclEscape(pdev, "\x1b*b", 'w', count, TRUE);
    if (staging.fill != 0) {
        DWORD accepted = 0;
        WriteSpool(pdev, staging.base, staging.fill, &accepted);
    }
    staging.cursor = staging.base;
    staging.fill = 0;
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}
