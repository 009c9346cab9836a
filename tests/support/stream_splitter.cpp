// The splitter reads by the language the stream is in: PJL after a UEL, PCL after ENTER
// LANGUAGE=PCL (or the first byte that is no PJL line), HP-GL/2 between ESC%#B and ESC%#A.
#include "tests/support/stream_splitter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Cuts a printer byte stream into a list of commands and compares two such lists, so that a
// failure message points at one command and not at a raw byte offset. Splitter::Run moves one
// cursor through the stream and hands the bytes at it to the reader of the current language; a
// reader advances the cursor, appends what it took through Add and may change the language for the
// bytes after it. A UEL is looked for before a reader is chosen, so it takes any language back to
// PJL. SameStream splits both streams, walks the lists side by side and builds its message from
// the Visible and Difference helpers.
constexpr char kEsc = '\x1b';
constexpr char kEtx = '\x03';   // the label terminator until DT names another
constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kPjlPrefix = "@PJL";

// Parameterised escapes whose value is the byte count of the data that follows them.
struct DataEscape {
    char parameterised;
    char group;
    char parameter;   // as the termination character
};
// Parameterised looks a part up here after turning its parameter to upper case, so ESC*b2v and
// ESC*b2V both find the V row. Without a row the payload would be read on as text and escapes:
// ESC*c65E has none and carries nothing, while the *c row with W does.
constexpr DataEscape kDataEscapes[] = {
    {'*', 'b', 'W'},   // raster row
    {'*', 'b', 'V'},   // raster plane
    {'*', 'g', 'W'},   // raster configuration
    {'*', 'v', 'W'},   // image data configuration
    {'*', 'c', 'W'},   // user pattern
    {'*', 'm', 'W'},   // dither matrix
    {'*', 'l', 'W'},   // colour lookup tables
    {'*', 'i', 'W'},   // viewing illuminant
    {'*', 'o', 'W'},   // driver configuration
    {'(', 's', 'W'},   // character descriptor and data
    {')', 's', 'W'},   // font header
    {'(', 'f', 'W'},   // symbol set definition
    {'&', 'p', 'X'},   // transparent print data
    {'&', 'n', 'W'},   // alphanumeric id
    {'&', 'b', 'W'},   // I/O configuration
};

// PJL commands followed by data of the size one of their options gives; other commands
// (an upload, a query) name a SIZE without sending data.
struct PjlDownload {
    std::string_view command;
    std::string_view option;
    bool hex;   // the value is H and hexadecimal digits
};
constexpr PjlDownload kPjlDownloads[] = {
    {"FSDOWNLOAD", "SIZE", false},
    {"FSAPPEND", "SIZE", false},
    {"QELRESOURCEWRITE", "SIZE", false},   // this printer's resource store
    {"QELWRITE", "DATA", true},            // this printer's colour records
};

// Unread is any language ENTER LANGUAGE names other than PCL; nothing but a UEL leaves it.
enum class Language { Pjl, Pcl, Hpgl, Unread };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass for
// control bytes, though they belong to the page text. ESC is left out because it starts an escape.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != kEsc; }

// Folds the case of the first argument alone, so the second must be given in capitals, as the
// command and option names in kPjlDownloads are.
bool SameLetters(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i])
            return false;
    }
    return true;
}

// A count written H and hexadecimal digits; none when it is not.
size_t HexCountOf(std::string_view value)
{
    // The leading H is required: "H0000000A" gives 10, "0000000A" gives 0, and a bare "H" gives 0
    // as well.
    if (value.empty() || Upper(value[0]) != 'H')
        return 0;
    size_t count = 0;
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = Upper(value[i]);
        const int digit = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        // One bad digit voids the whole count, unlike CountOf, which keeps the digits before it.
        if (digit < 0)
            return 0;
        // The cap keeps the next step from wrapping: SIZE_MAX / 32 times 16 plus 15 still fits in
        // size_t. A huge count thus stays huge, and TakeData cuts it to what the stream holds.
        count = std::min<size_t>(count * 16 + static_cast<size_t>(digit), SIZE_MAX / 32);
    }
    return count;
}

// A data count from a value field: its whole part, none when negative.
size_t CountOf(std::string_view value)
{
    if (!value.empty() && value[0] == '-')
        return 0;
    size_t count = 0;
    // Stops at the first byte that is no digit, so "+12.7" gives 12 and an empty field gives 0.
    // The cap at SIZE_MAX / 20 leaves room for the next times ten plus nine.
    for (size_t i = !value.empty() && value[0] == '+' ? 1 : 0; i < value.size() && IsDigit(value[i]); ++i)
        count = std::min<size_t>(count * 10 + static_cast<size_t>(value[i] - '0'), SIZE_MAX / 20);
    return count;
}

bool CarriesData(char parameterised, char group, char parameter)
{
    // All three characters must match. An escape without a group character passes 0 as its group,
    // which no row has, so it carries no data.
    return std::any_of(std::begin(kDataEscapes), std::end(kDataEscapes), [&](const DataEscape& e) {
        return e.parameterised == parameterised && e.group == group && e.parameter == parameter;
    });
}

// The words of a PJL line outside quoted values.
std::vector<std::string_view> PjlWords(std::string_view line)
{
    // The words are views into the line and live no longer than its bytes. "SIZE=3" and "SIZE = 3"
    // both give SIZE, =, 3, so callers need not care about spacing.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '=') {
            words.push_back(line.substr(i++, 1));
        } else if (c == '"') {
            const size_t close = line.find('"', i + 1);
            // A quoted value leaves no word behind: LOCATION="SIZE=3" gives LOCATION and = alone,
            // so an option name inside quotes can't be taken for the option. A quote never closed
            // swallows the rest of the line.
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            const size_t from = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n' &&
                   line[i] != '=' && line[i] != '"')
                ++i;
            words.push_back(line.substr(from, i - from));
        }
    }
    return words;
}

class Splitter {
public:
    // Keeps a view, so the stream's bytes must outlive the Splitter; the commands it returns own
    // their copies.
    explicit Splitter(std::string_view stream) : in_(stream) {}

    std::vector<StreamCommand> Run()
    {
        // Each pass has to advance at_ or change language_, or the loop would not end. The switch
        // from PJL to PCL is the pass that takes no bytes: the next one reads the same byte as
        // PCL.
        while (at_ < in_.size()) {
            // Near the end substr gives a shorter view, which simply compares unequal. A UEL
            // inside a data block is not seen here, because the reader has already moved at_ past
            // the block.
            if (in_.substr(at_, kUel.size()) == kUel) {
                const size_t from = at_;
                at_ += kUel.size();
                Add(CommandKind::Uel, from, std::string(kUel));
                language_ = Language::Pjl;
                continue;
            }
            switch (language_) {
            case Language::Pjl:
                if (in_.substr(at_, kPjlPrefix.size()) == kPjlPrefix)
                    PjlLine();
                else
                    language_ = Language::Pcl;   // what is no PJL line goes to the page language
                break;
            case Language::Pcl:
                PclBytes();
                break;
            case Language::Hpgl:
                HpglInstruction();
                break;
            case Language::Unread:
                UnreadLanguage();
                break;
            }
        }
        // out_ is a member, so it would be copied without the explicit move. The Splitter is used
        // up afterwards; Run is meant for one call.
        return std::move(out_);
    }

private:
    // The size is the distance from the command's start to at_, so callers must move at_ past the
    // command and its data first. The text may differ from the stream bytes, as it does for the
    // parts of a combined escape.
    void Add(CommandKind kind, size_t from, std::string text, std::string data = {})
    {
        out_.push_back({kind, std::move(text), std::move(data), from, at_ - from});
    }

    // Up to the next UEL or the stream's end.
    size_t NextUel() const
    {
        const size_t uel = in_.find(kUel, at_);
        return uel == std::string_view::npos ? in_.size() : uel;
    }

    std::string TakeData(size_t count)
    {
        // A count beyond the stream's end takes what is left: ESC*b10W followed by "abc" yields
        // three data bytes.
        count = std::min(count, in_.size() - at_);
        std::string data(in_.substr(at_, count));
        at_ += count;
        return data;
    }

    // --- PJL

    void PjlLine()
    {
        const size_t from = at_;
        const size_t lf = in_.find('\n', at_);
        // The line ends after its LF, before a UEL or at the stream's end, whichever comes first.
        // A line without LF therefore can't swallow the UEL that follows it.
        const size_t end = std::min(lf == std::string_view::npos ? in_.size() : lf + 1, NextUel());
        const std::string_view line = in_.substr(from, end - from);
        at_ = end;
        const std::vector<std::string_view> words = PjlWords(line.substr(kPjlPrefix.size()));
        std::string data;
        const auto download =
            std::find_if(std::begin(kPjlDownloads), std::end(kPjlDownloads),
                         [&](const PjlDownload& d) { return !words.empty() && SameLetters(words[0], d.command); });
        // Data starts right after the LF, so a line cut off by a UEL or the end declares none. The
        // line is never empty here, since Run has matched the prefix, and back() is valid.
        if (download != std::end(kPjlDownloads) && line.back() == '\n') {
            // Looks for three words in a row: option, = and value. FSDOWNLOAD FORMAT:BINARY
            // NAME="x" SIZE = 3 splits into seven words, and the match is at index 4 with the
            // value at index 6. The first match decides.
            for (size_t i = 1; i + 2 < words.size(); ++i) {
                if (SameLetters(words[i], download->option) && words[i + 1] == "=") {
                    data = TakeData(download->hex ? HexCountOf(words[i + 2]) : CountOf(words[i + 2]));
                    break;
                }
            }
        }
        // The new language applies from the byte after this line. A quoted language name leaves
        // three words, so it does not switch.
        if (words.size() >= 4 && SameLetters(words[0], "ENTER") && SameLetters(words[1], "LANGUAGE") &&
            words[2] == "=")
            language_ = SameLetters(words[3], "PCL") ? Language::Pcl : Language::Unread;
        // Comes after TakeData so that the command's size covers the data block too.
        Add(CommandKind::Pjl, from, std::string(line), std::move(data));
    }

    void UnreadLanguage()
    {
        const size_t from = at_;
        // Run has just checked that no UEL stands at at_, so at least one byte is taken. Escapes
        // in these bytes stay part of the one command.
        at_ = NextUel();
        Add(CommandKind::Language, from, std::string(in_.substr(from, at_ - from)));
    }

    // --- PCL

    void PclBytes()
    {
        const size_t from = at_;
        const char c = in_[at_];
        if (c == kEsc) {
            Escape();
        } else if (IsControl(c)) {
            ++at_;
            Add(CommandKind::Control, from, std::string(1, c));
        } else {
            // A run of page bytes becomes one Text command, whereas each control byte is a command
            // of its own: "Hello" CR LF gives three.
            while (at_ < in_.size() && in_[at_] != kEsc && !IsControl(in_[at_]))
                ++at_;
            Add(CommandKind::Text, from, std::string(in_.substr(from, at_ - from)));
        }
    }

    void Escape()
    {
        const size_t from = at_;
        // An ESC as the last byte gets a NUL as its follower, which falls in neither range below
        // and so ends as Other.
        const char c = at_ + 1 < in_.size() ? in_[at_ + 1] : '\0';
        // 0x21 to 0x2F opens a parameterised escape, 0x30 to 0x7E makes a complete escape of two
        // characters. HpglInstruction comes here as well, so these commands are of kind Pcl even
        // inside HP-GL/2.
        if (c >= 0x21 && c <= 0x2F) {
            Parameterised();
        } else if (c >= 0x30 && c <= 0x7E) {
            at_ += 2;
            Add(CommandKind::Pcl, from, std::string(in_.substr(from, 2)));
            if (c == 'E')
                language_ = Language::Pcl;   // a reset ends HP-GL/2 too
        } else {
            // Takes the ESC alone and leaves the next byte to be read by itself: ESC 0x01 gives an
            // Other and then a Control.
            ++at_;
            Add(CommandKind::Other, from, std::string(1, kEsc));
        }
    }

    // ESC, the parameterised character, an optional group character, then value fields with
    // their parameter characters: lower case goes on, upper case ends the escape.
    void Parameterised()
    {
        const char parameterised = in_[at_ + 1];
        // Start of the current part. The first part spans ESC and the prefix too, later ones just
        // their value, letter and data.
        size_t partFrom = at_;
        at_ += 2;
        char group = 0;
        // Without a group character, as in ESC(8U, the digit that follows already belongs to the
        // value.
        if (at_ < in_.size() && in_[at_] >= 0x60 && in_[at_] <= 0x7E)
            group = in_[at_++];
        // Put before each part, so that ESC&l1a2H is reported as ESC&l1A and ESC&l2H.
        std::string prefix{kEsc, parameterised};
        if (group != 0)
            prefix += group;
        while (true) {
            const size_t valueFrom = at_;
            if (at_ < in_.size() && (in_[at_] == '+' || in_[at_] == '-'))
                ++at_;
            while (at_ < in_.size() && IsDigit(in_[at_]))
                ++at_;
            if (at_ < in_.size() && in_[at_] == '.') {
                ++at_;
                while (at_ < in_.size() && IsDigit(in_[at_]))
                    ++at_;
            }
            // May be empty, as in ESC*rB; the part then keeps an empty value in its text and
            // CountOf reads it as 0.
            const std::string value(in_.substr(valueFrom, at_ - valueFrom));
            const char p = at_ < in_.size() ? in_[at_] : '\0';
            // 0x40 to 0x5E ends the escape; 0x60 to 0x7E goes on, and taking 0x20 off gives the
            // matching terminator, a to A.
            const bool ends = p >= 0x40 && p <= 0x5E;
            if (!ends && !(p >= 0x60 && p <= 0x7E)) {
                // ESC&l1 at the end is reported as Other. After the complete part ESC&l1a nothing
                // is left over, so nothing is added. The byte that stopped the escape is not
                // taken; Run reads it next.
                if (at_ > partFrom)   // cut short, or a byte no escape has here
                    Add(CommandKind::Other, partFrom, std::string(in_.substr(partFrom, at_ - partFrom)));
                return;
            }
            ++at_;
            const char parameter = ends ? p : static_cast<char>(p - 0x20);
            std::string data;
            // The data is taken before the next part is looked for, since a lower-case parameter
            // may carry data too: in ESC*b2vAB2wCD the second part starts after "AB".
            if (CarriesData(parameterised, group, parameter))
                data = TakeData(CountOf(value));
            Add(CommandKind::Pcl, partFrom, prefix + value + parameter, std::move(data));
            // Any value counts, so ESC%0B and ESC%1B both enter HP-GL/2.
            if (parameterised == '%' && group == 0 && parameter == 'B')
                language_ = Language::Hpgl;
            else if (parameterised == '%' && group == 0 && parameter == 'A')
                language_ = Language::Pcl;
            // Once HP-GL/2 is on, the bytes that follow are instructions, even if a lower-case b
            // would otherwise carry the escape on.
            if (ends || language_ == Language::Hpgl)
                return;
            partFrom = at_;
        }
    }

    // --- HP-GL/2

    void HpglInstruction()
    {
        const size_t from = at_;
        const char c = in_[at_];
        if (c == kEsc) {
            Escape();
            return;
        }
        // These bytes are in no command, so two streams can hold equal commands and still differ
        // here; SameStream reports that case separately.
        if (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at_;   // between instructions: no command of its own
            return;
        }
        // An instruction needs two letters. Other bytes are gathered into one Other up to a
        // letter, ';' or ESC.
        if (!IsLetter(c) || at_ + 1 >= in_.size() || !IsLetter(in_[at_ + 1])) {
            while (at_ < in_.size() && in_[at_] != kEsc && !IsLetter(in_[at_]) && in_[at_] != ';')
                ++at_;
            // A lone letter stops the loop above at once; taking it here keeps Run moving.
            if (at_ == from)
                ++at_;
            Add(CommandKind::Other, from, std::string(in_.substr(from, at_ - from)));
            return;
        }
        // Capitals serve the comparisons below alone; the command's text keeps the case of the
        // stream.
        const std::string mnemonic{Upper(c), Upper(in_[at_ + 1])};
        at_ += 2;
        if (mnemonic == "LB")
            Label();
        else if (mnemonic == "DT")
            LabelTerminator();
        else if (mnemonic == "SM")
            SymbolMode();
        else if (mnemonic == "PE")
            EncodedPolyline();
        else
            Parameters();
        // Done after the parameters are read, so a label that follows IN or DF ends at ETX again.
        if (mnemonic == "IN" || mnemonic == "DF")
            labelTerminator_ = kEtx;
        Add(CommandKind::Hpgl, from, std::string(in_.substr(from, at_ - from)));
    }

    // Numbers and quoted texts up to ';' (taken) or the next mnemonic.
    void Parameters()
    {
        while (at_ < in_.size()) {
            const char c = in_[at_];
            if (c == ';') {
                ++at_;
                return;
            }
            // Not taken: in SP1PA100,200 the P starts the next instruction, and an ESC is for Run
            // to look at.
            if (IsLetter(c) || c == kEsc)
                return;
            // Letters and ';' inside quotes are text: CO"PA;x"; stays one instruction.
            if (c == '"') {
                const size_t close = in_.find('"', at_ + 1);
                at_ = close == std::string_view::npos ? in_.size() : close + 1;
                continue;
            }
            ++at_;
        }
    }

    // The label text runs to the terminator (taken), whatever it holds.
    void Label()
    {
        // The label stops before a UEL even if its terminator comes later or never, so an open
        // label can't swallow the next job. Other escapes inside the label are kept as its text.
        const size_t limit = NextUel();
        const size_t end = in_.find(labelTerminator_, at_);
        at_ = end == std::string_view::npos || end >= limit ? limit : end + 1;
    }

    // The byte right after DT is the new terminator; none (";" or the end) restores ETX.
    void LabelTerminator()
    {
        if (at_ >= in_.size() || in_[at_] == ';' || in_[at_] == kEsc) {
            labelTerminator_ = kEtx;
        } else {
            // Any other byte serves, letters included. In DT*,1; the ",1" and the ';' are taken
            // below, while in DT@IN; reading stops before IN.
            labelTerminator_ = in_[at_++];
            if (at_ < in_.size() && in_[at_] == ',') {
                ++at_;
                while (at_ < in_.size() && (IsDigit(in_[at_]) || in_[at_] == ' '))
                    ++at_;
            }
        }
        if (at_ < in_.size() && in_[at_] == ';')
            ++at_;
    }

    // SM names one character (any byte), or none to switch the symbol mode off.
    void SymbolMode()
    {
        // The byte is taken without a look at its class: SMAPA1,1 gives SMA and PA1,1. Parameters
        // would stop at the A.
        if (at_ < in_.size() && in_[at_] != ';' && in_[at_] != kEsc)
            ++at_;
        if (at_ < in_.size() && in_[at_] == ';')
            ++at_;
    }

    // Encoded coordinates are letters too: only ';' ends them.
    void EncodedPolyline()
    {
        // ESC stops it as well, so that a UEL or ESC%0A after an open polyline is still seen.
        while (at_ < in_.size() && in_[at_] != ';' && in_[at_] != kEsc)
            ++at_;
        if (at_ < in_.size() && in_[at_] == ';')
            ++at_;
    }

    std::string_view in_;
    // Next unread byte; it moves forward only and never passes the stream's end.
    size_t at_ = 0;
    // Starts as PJL so that a stream may open with @PJL lines and no UEL; Run turns to PCL if it
    // doesn't.
    Language language_ = Language::Pjl;
    // Outlives the single instruction: it holds for the labels that follow until DT, IN or DF
    // changes it.
    char labelTerminator_ = kEtx;
    std::vector<StreamCommand> out_;
};

bool SameCommand(const StreamCommand& a, std::string_view aStream, const StreamCommand& b, std::string_view bStream)
{
    // The raw bytes are compared too, because ESC&l1a and ESC&l1A decode to the same text. Offsets
    // are left out of the comparison. Each command must come with the stream it was split from.
    return a.kind == b.kind && a.text == b.text && a.data == b.data &&
           aStream.substr(a.offset, a.size) == bStream.substr(b.offset, b.size);
}

std::string Described(const std::vector<StreamCommand>& commands, size_t index)
{
    if (index >= commands.size())
        return "(none: the stream ends after " + std::to_string(commands.size()) + " commands)";
    return "at byte " + std::to_string(commands[index].offset) + ": " + VisibleCommand(commands[index]);
}

// The first byte at which the two differ (the shorter one's size when one begins the other).
size_t FirstDifference(std::string_view a, std::string_view b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

// A few bytes of both from where they part.
std::string FromDifference(std::string_view expected, std::string_view actual, size_t at)
{
    constexpr size_t kShown = 16;
    // at may equal the size of the shorter one; substr then gives an empty text and does not
    // throw.
    return "expected \"" + VisibleBytes(expected.substr(at, kShown)) + "\", actual \"" +
           VisibleBytes(actual.substr(at, kShown)) + "\"";
}

std::string DataDifference(const std::string& expected, const std::string& actual)
{
    const size_t at = FirstDifference(expected, actual);
    return "\n  data differ from data byte " + std::to_string(at) + " (sizes " + std::to_string(expected.size()) +
           " and " + std::to_string(actual.size()) + "): " + FromDifference(expected, actual, at);
}

}  // namespace

std::vector<StreamCommand> SplitStream(std::string_view stream) { return Splitter(stream).Run(); }

std::string VisibleBytes(std::string_view bytes)
{
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0x1B) {
            out += "\\x1b";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubled so that a backslash in the stream can't be mistaken for the start of an
            // escaped byte.
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the four characters of \xNN and the closing NUL.
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string VisibleCommand(const StreamCommand& command)
{
    std::string text = "\"" + VisibleBytes(command.text) + "\"";
    if (!command.data.empty()) {
        // Long data is cut to its first 24 bytes, while the size printed before it is the full
        // one.
        constexpr size_t kShown = 24;
        text += " + " + std::to_string(command.data.size()) + " data bytes \"" +
                VisibleBytes(std::string_view(command.data).substr(0, kShown)) + "\"" +
                (command.data.size() > kShown ? "..." : "");
    }
    return text;
}

::testing::AssertionResult SameStream(std::string_view expected, std::string_view actual)
{
    // Past this point the bytes differ, so each remaining path returns a failure.
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const std::vector<StreamCommand> want = SplitStream(expected);
    const std::vector<StreamCommand> got = SplitStream(actual);
    const std::string sizes = "expected " + std::to_string(want.size()) + " commands in " +
                              std::to_string(expected.size()) + " bytes, actual " + std::to_string(got.size()) +
                              " commands in " + std::to_string(actual.size()) + " bytes";
    // Runs to the end of the longer list; an index that just one list has counts as a difference,
    // and Described fills in for the absent command.
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        if (i < want.size() && i < got.size() && SameCommand(want[i], expected, got[i], actual))
            continue;
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the streams differ at command #" << i << " (" << sizes << ")";
        // Everything before i matched in both streams, so want[i - 1] exists and stands for both.
        if (i > 0)
            failure << "\n  after #" << i - 1 << ": " << VisibleCommand(want[i - 1]);
        failure << "\n  expected #" << i << " " << Described(want, i) << "\n  actual   #" << i << " "
                << Described(got, i);
        // With equal texts the two lines above may look alike, so the message adds where the data
        // part or how the bytes were written.
        if (i < want.size() && i < got.size() && want[i].text == got[i].text) {
            if (want[i].data != got[i].data) {
                failure << DataDifference(want[i].data, got[i].data);
            } else {
                failure << "\n  the same command, written \""
                        << VisibleBytes(expected.substr(want[i].offset, want[i].size)) << "\" and \""
                        << VisibleBytes(actual.substr(got[i].offset, got[i].size)) << "\"";
            }
        }
        return failure;
    }
    // Alike command by command: the bytes between HP-GL/2 instructions differ.
    const size_t at = FirstDifference(expected, actual);
    return ::testing::AssertionFailure() << "the streams differ at byte " << at << " between commands (" << sizes
                                         << "): " << FromDifference(expected, actual, at);
}

::testing::AssertionResult SameStreamFormat(const char* expectedExpression, const char* actualExpression,
                                            std::string_view expected, std::string_view actual)
{
    ::testing::AssertionResult result = SameStream(expected, actual);
    if (result)
        return result;
    // Builds a new result to put the two expressions in front of the message SameStream made.
    return ::testing::AssertionFailure() << "stream " << actualExpression << " is not " << expectedExpression << ":\n"
                                         << result.message();
}
