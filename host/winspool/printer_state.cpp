// The per-printer state file: <sandbox root>/.winspool/<printer name as hex>.state.
// A damaged or foreign file reads as an empty state; writes go to a temporary file renamed over it.
#include "host/winspool/printer_state.h"

#include "host/kernel32/sandbox.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace host::internal {
namespace {

// Serialise writes it at the head, Parse checks it, and Reader starts just behind it.
constexpr char kMagic[8] = {'W', 'H', 'P', 'S', 'T', 'A', 'T', '1'};
// These numbers are stored in the files; changing one makes existing files read wrongly or be
// rejected.
enum RecordKind : BYTE { kValue = 1, kGlobalDevmode = 2, kUserDevmode = 3 };
// Counts elements, not bytes, so a name of char16_t may take twice as many bytes.
constexpr size_t kMaxField = 64u << 20;  // a guard against lengths read from a damaged file

std::string StateFolder()
{
    // The root is asked for on every call, so the path follows the current sandbox.
    return SandboxRoot() + "/.winspool";
}

// Names differ only in case for the spooler, so the file is named after the upper-cased name.
std::string StatePath(const std::u16string& printerName)
{
    // Four hex digits per UTF-16 unit, high digit first: "Ab" is folded to "AB" and gives
    // "00410042.state". The fixed width keeps different names apart, and a slash in a name becomes
    // "002f" instead of splitting the path. Folding covers a to z.
    static const char kHex[] = "0123456789abcdef";
    std::string path = StateFolder() + "/";
    for (char16_t c : printerName) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        for (int shift = 12; shift >= 0; shift -= 4)
            path += kHex[(c >> shift) & 0xF];
    }
    return path + ".state";
}

void PutU32(std::string& out, size_t value)
{
    // Stored in the machine's own byte order, which Reader::U32 copies back unchanged.
    const auto v = static_cast<uint32_t>(value);
    out.append(reinterpret_cast<const char*>(&v), sizeof(v));
}

// A count of elements, then their bytes (Reader::Field's layout).
template <typename T>
void PutField(std::string& out, const T& field)
{
    // The count is in elements: a three-character name is written as 3, followed by 6 bytes.
    PutU32(out, field.size());
    if (!field.empty())
        out.append(reinterpret_cast<const char*>(field.data()), field.size() * sizeof(typename T::value_type));
}

// A cursor over a string it does not own, which must outlive it and hold at least the magic. at_
// stays within the size, so the subtractions below cannot wrap. After a failed read the position
// may lie inside a record, so Parse gives up at the first false.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Byte(BYTE* value)
    {
        if (bytes_.size() - at_ < 1)
            return false;
        *value = static_cast<BYTE>(bytes_[at_++]);
        return true;
    }
    bool U32(uint32_t* value)
    {
        if (bytes_.size() - at_ < sizeof(*value))
            return false;
        std::memcpy(value, bytes_.data() + at_, sizeof(*value));
        at_ += sizeof(*value);
        return true;
    }
    template <typename T>
    bool Field(T* out)
    {
        constexpr size_t unit = sizeof(typename T::value_type);
        uint32_t n = 0;
        // Dividing the remaining bytes avoids an overflow in n * unit: with 7 bytes left and
        // 2-byte units there is room for 3, so a count of 4 fails. Checking before the resize
        // keeps a damaged count from causing a huge allocation.
        if (!U32(&n) || n > kMaxField || (bytes_.size() - at_) / unit < n)
            return false;
        out->resize(n);
        if (n != 0)
            std::memcpy(out->data(), bytes_.data() + at_, n * unit);
        at_ += n * unit;
        return true;
    }

private:
    const std::string& bytes_;
    size_t at_ = sizeof(kMagic);
};

// On false the state may already hold the records read so far; the caller has to discard it.
bool Parse(const std::string& bytes, PrinterState* state)
{
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    Reader reader(bytes);
    while (!reader.AtEnd()) {
        BYTE kind = 0;
        if (!reader.Byte(&kind))
            return false;
        if (kind == kValue) {
            PrinterDataValue value;
            if (!reader.Field(&value.name) || !reader.U32(&value.type) || !reader.Field(&value.data))
                return false;
            state->values.push_back(std::move(value));
        } else if (kind == kGlobalDevmode || kind == kUserDevmode) {
            std::vector<BYTE> devmode;
            if (!reader.Field(&devmode))
                return false;
            (kind == kGlobalDevmode ? state->globalDevmode : state->userDevmode) = std::move(devmode);
        } else {
            return false;
        }
    }
    return true;
}

std::string Serialise(const PrinterState& state)
{
    std::string out(kMagic, sizeof(kMagic));
    for (const PrinterDataValue& value : state.values) {
        out += static_cast<char>(kValue);
        PutField(out, value.name);
        PutU32(out, value.type);
        PutField(out, value.data);
    }
    // An unset DEVMODE writes no record and so reads back as unset, while a set but empty one is
    // stored with count 0.
    if (state.globalDevmode) {
        out += static_cast<char>(kGlobalDevmode);
        PutField(out, *state.globalDevmode);
    }
    if (state.userDevmode) {
        out += static_cast<char>(kUserDevmode);
        PutField(out, *state.userDevmode);
    }
    return out;
}

}  // namespace

// One mutex for all printers, created on first use. A function rather than a variable, so the
// template in the header can reach it from other files.
std::mutex& PrinterStateLock()
{
    static std::mutex lock;
    return lock;
}

// The caller must hold PrinterStateLock; it is not taken here.
PrinterState ReadPrinterStateLocked(const std::u16string& printerName)
{
    PrinterState state;
    std::ifstream file(StatePath(printerName), std::ios::binary);
    if (!file)
        return state;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!Parse(bytes, &state))
        state = PrinterState{};
    return state;
}

bool WritePrinterStateLocked(const std::u16string& printerName, const PrinterState& state)
{
    // The caller holds the lock, which also keeps two writers off the same temporary file. A
    // failure before the rename leaves the previous state file in place.
    if (!CreateLinuxDirectories(StateFolder()))
        return false;
    const std::string path = StatePath(printerName);
    const std::string temporary = path + ".new";
    const std::string bytes = Serialise(state);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // The explicit flush brings out errors such as a full disk here; the destructor would
        // swallow them. The enclosing block closes the file before it is renamed.
        if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

PrinterState ReadPrinterState(const std::u16string& printerName)
{
    std::lock_guard lock(PrinterStateLock());
    return ReadPrinterStateLocked(printerName);
}

void RemovePrinterState(const std::u16string& printerName)
{
    std::lock_guard lock(PrinterStateLock());
    // A missing file is fine, so the result is ignored.
    std::remove(StatePath(printerName).c_str());
}

// The pointer leads into state.values and is invalid once a value is added or erased.
PrinterDataValue* FindValue(PrinterState& state, LPCWSTR name)
{
    for (PrinterDataValue& value : state.values)
        if (EqualNoCase(value.name, name))
            return &value;
    return nullptr;
}

}  // namespace host::internal
