// The dialog template reader. Items start on DWORD boundaries of the address,
// as USER reads them; every read is checked against the limit before it is made.
#include "host/user32/dialog_template.h"

#include <cstring>

namespace host::internal {
namespace {

constexpr size_t kMaxTemplateString = 0x7FFF;  // characters; guards a trusted template without a terminator

// A forward-only cursor over the template bytes. Read and Skip advance only when the whole amount
// fits, so a failed call leaves the position where it was and its false is passed up to end the
// parse.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t limit) : data_(data), limit_(limit) {}

    template <typename T>
    bool Read(T* value)
    {
        if (!Fits(sizeof(T))) {
            return false;
        }
        // Copied bytewise because a field may lie on an address that isn't aligned for its type,
        // such as a DWORD after an odd number of WORDs.
        std::memcpy(value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }

    bool Skip(size_t bytes)
    {
        if (!Fits(bytes)) {
            return false;
        }
        pos_ += bytes;
        return true;
    }

    bool AlignTo(size_t alignment)
    {
        const auto address = reinterpret_cast<uintptr_t>(data_ + pos_);
        // The outer remainder turns a full step into none: for alignment 4, an address ending in 6
        // skips 2 bytes and one ending in 8 skips 0.
        return Skip((alignment - address % alignment) % alignment);
    }

    // A NUL-terminated UTF-16 string whose first unit was already read.
    bool StringFrom(WORD first, std::u16string* text)
    {
        text->clear();
        for (WORD unit = first; unit != 0;) {
            // Checked before each append, so a string of exactly kMaxTemplateString characters
            // passes if its terminator follows, and one more character fails the parse.
            if (text->size() == kMaxTemplateString) {
                return false;
            }
            text->push_back(static_cast<char16_t>(unit));
            if (!Read(&unit)) {
                return false;
            }
        }
        return true;
    }

    bool String(std::u16string* text)
    {
        WORD first = 0;
        return Read(&first) && StringFrom(first, text);
    }

    // sz_Or_Ord: 0x0000 none, 0xFFFF then an ordinal, else a string.
    bool StringOrOrdinal(std::u16string* text, WORD* ordinal)
    {
        // Both outputs are cleared first, so at most one is set afterwards and a plain 0x0000
        // leaves the text empty and the ordinal 0.
        WORD first = 0;
        *ordinal = 0;
        text->clear();
        if (!Read(&first)) {
            return false;
        }
        if (first == 0xFFFF) {
            return Read(ordinal);
        }
        return StringFrom(first, text);
    }

private:
    // Compares with the bytes left instead of adding to pos_, as a sum could wrap around for a
    // large count. The first test keeps the subtraction from going below zero.
    bool Fits(size_t bytes) const { return pos_ <= limit_ && bytes <= limit_ - pos_; }

    const BYTE* data_;
    size_t limit_;
    size_t pos_ = 0;
};

// An atom outside the predefined controls becomes "#" and its decimal number: 0x8002 gives
// "#32770", the dialog class's own name.
std::u16string ClassOfAtom(WORD atom)
{
    switch (atom) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
    default: break;
    }
    std::u16string name = u"#";
    for (char c : std::to_string(atom)) {
        name.push_back(static_cast<char16_t>(c));
    }
    return name;
}

// Reduces both forms of a class to a name. An empty name means none was given, for which
// ReadHeader puts in the dialog class.
bool ReadClass(TemplateReader& in, std::u16string* className)
{
    WORD atom = 0;
    if (!in.StringOrOrdinal(className, &atom)) {
        return false;
    }
    if (atom != 0) {
        *className = ClassOfAtom(atom);
    }
    return true;
}

// Reads the fields in their stored order, since each one's position depends on those before it.
// The item count goes to the caller, which reads the items next.
bool ReadHeader(TemplateReader& in, DialogTemplate* t, WORD* itemCount)
{
    WORD dlgVer = 0;
    WORD signature = 0;
    if (!in.Read(&dlgVer) || !in.Read(&signature)) {
        return false;
    }
    // A second WORD of 0xFFFF marks the extended form. Otherwise the pair is the style, low half
    // first: 0x00C0 and 0x80C8 make 0x80C800C0.
    t->extended = signature == 0xFFFF;
    if (t->extended) {
        if (dlgVer != 1 || !in.Read(&t->helpId) || !in.Read(&t->exStyle) || !in.Read(&t->style)) {
            return false;
        }
    } else {
        // The two WORDs were the classic form's style.
        t->style = static_cast<DWORD>(dlgVer) | (static_cast<DWORD>(signature) << 16);
        if (!in.Read(&t->exStyle)) {
            return false;
        }
    }
    if (!in.Read(itemCount) || !in.Read(&t->x) || !in.Read(&t->y) || !in.Read(&t->cx) || !in.Read(&t->cy)) {
        return false;
    }
    std::u16string className;
    if (!in.StringOrOrdinal(&t->menu, &t->menuOrdinal) || !ReadClass(in, &className) || !in.String(&t->title)) {
        return false;
    }
    t->className = className.empty() ? u"#32770" : className;
    // The font fields are present only with DS_SETFONT. Reading them without it would consume the
    // first item's bytes.
    t->hasFont = (t->style & DS_SETFONT) != 0;
    if (!t->hasFont) {
        return true;
    }
    if (!in.Read(&t->pointSize)) {
        return false;
    }
    // The classic form stores just the point size and the typeface, so the fields between them are
    // read for the extended form alone.
    if (t->extended && (!in.Read(&t->weight) || !in.Read(&t->italic) || !in.Read(&t->charset))) {
        return false;
    }
    return in.String(&t->typeface);
}

// The two forms differ in the order of the styles, the help id, the width of the id and the
// meaning of the extra count. Position, class and title are read alike.
bool ReadItem(TemplateReader& in, bool extended, DialogItemTemplate* item)
{
    if (!in.AlignTo(sizeof(DWORD))) {
        return false;
    }
    if (extended) {
        if (!in.Read(&item->helpId) || !in.Read(&item->exStyle) || !in.Read(&item->style)) {
            return false;
        }
    } else if (!in.Read(&item->style) || !in.Read(&item->exStyle)) {
        return false;
    }
    if (!in.Read(&item->x) || !in.Read(&item->y) || !in.Read(&item->cx) || !in.Read(&item->cy)) {
        return false;
    }
    if (extended) {
        if (!in.Read(&item->id)) {
            return false;
        }
    } else {
        WORD id = 0;
        if (!in.Read(&id)) {
            return false;
        }
        item->id = id;
    }
    if (!ReadClass(in, &item->className) || !in.StringOrOrdinal(&item->title, &item->titleOrdinal)) {
        return false;
    }
    WORD extra = 0;
    if (!in.Read(&extra)) {
        return false;
    }
    // DLGITEMTEMPLATEEX counts the bytes after the count; the classic count includes itself.
    item->extraBytes = extended ? extra : (extra >= sizeof(WORD) ? extra - sizeof(WORD) : 0);
    // The creation data is stepped over, not kept, so that the next item can be aligned. A classic
    // count of 6 skips 4 bytes, an extended one 6; a count running past the limit fails the parse.
    return in.Skip(item->extraBytes);
}

}  // namespace

// Returns false at the first field that doesn't fit or isn't valid. *parsed may then be partly
// filled, so use it only on true.
bool ParseDialogTemplate(const void* data, size_t limit, DialogTemplate* parsed)
{
    *parsed = DialogTemplate{};
    TemplateReader in(static_cast<const BYTE*>(data), limit);
    WORD itemCount = 0;
    if (!ReadHeader(in, parsed, &itemCount)) {
        return false;
    }
    // The count is a WORD, so even a wrong one creates at most 65535 items before reading fails.
    parsed->items.resize(itemCount);
    for (DialogItemTemplate& item : parsed->items) {
        if (!ReadItem(in, parsed->extended, &item)) {
            return false;
        }
    }
    return true;
}

}  // namespace host::internal
