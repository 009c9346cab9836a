// Builds dialog template bytes the way rc/windres lays them out, for tests that
// hand DialogBoxIndirectParamW a template or put one in a resource.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class DialogTemplateBuilder {
public:
    // extended: DLGTEMPLATEEX (dlgVer 1, signature 0xFFFF); else the classic DLGTEMPLATE.
    DialogTemplateBuilder(bool extended, DWORD style, const std::u16string& title, WORD pointSize = 9) : extended_(extended)
    {
        if (extended_) {
            Word(1);
            Word(0xFFFF);
            Dword(0);  // helpID
            Dword(0);  // exStyle
            Dword(style);
        } else {
            Dword(style);
            Dword(0);  // dwExtendedStyle
        }
        countAt_ = bytes_.size();
        Word(0);  // item count, patched by Item()
        Short(10), Short(20), Short(200), Short(100);
        Word(0);  // no menu
        Word(0);  // the standard dialog class
        String(title);
        if (style & DS_SETFONT) {
            Word(pointSize);
            if (extended_) {
                Word(400);  // weight
                Byte(0);    // italic
                Byte(1);    // charset
            }
            String(u"MS Shell Dlg");
        }
    }

    // A control of a predefined class (atom 0x80..0x85) or of a named class.
    DialogTemplateBuilder& Item(DWORD id, WORD atom, const std::u16string& title, size_t extraBytes = 0)
    {
        ItemHead(id);
        Word(0xFFFF);
        Word(atom);
        return ItemTail(title, extraBytes);
    }
    DialogTemplateBuilder& Item(DWORD id, const std::u16string& className, const std::u16string& title,
                                size_t extraBytes = 0)
    {
        ItemHead(id);
        String(className);
        return ItemTail(title, extraBytes);
    }

    // A control with its own style (WS_CHILD is added by the dialog) and place, in template units.
    DialogTemplateBuilder& Control(DWORD id, const std::u16string& className, const std::u16string& title, DWORD style,
                                   short x, short y, short cx, short cy)
    {
        ItemHead(id, style, x, y, cx, cy);
        String(className);
        return ItemTail(title, 0);
    }

    const std::vector<BYTE>& Bytes() const { return bytes_; }
    const DLGTEMPLATE* Template() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void ItemHead(DWORD id, DWORD style = 0x50010000 /* WS_CHILD | WS_VISIBLE | WS_TABSTOP */, short x = 5, short y = 5,
                  short cx = 50, short cy = 14)
    {
        while (bytes_.size() % 4 != 0) {
            Byte(0);
        }
        if (extended_) {
            Dword(0);  // helpID
            Dword(0);  // exStyle
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        Short(x), Short(y), Short(cx), Short(cy);
        if (extended_) {
            Dword(id);
        } else {
            Word(static_cast<WORD>(id));
        }
        ++count_;
        bytes_[countAt_] = static_cast<BYTE>(count_);
        bytes_[countAt_ + 1] = static_cast<BYTE>(count_ >> 8);
    }

    DialogTemplateBuilder& ItemTail(const std::u16string& title, size_t extraBytes)
    {
        String(title);
        // DLGITEMTEMPLATEEX counts the bytes after the count; the classic count includes itself.
        Word(static_cast<WORD>(extraBytes == 0 ? 0 : (extended_ ? extraBytes : extraBytes + 2)));
        for (size_t i = 0; i < extraBytes; ++i) {
            Byte(0xEE);
        }
        return *this;
    }

    void Byte(BYTE b) { bytes_.push_back(b); }
    void Word(WORD w) { Byte(static_cast<BYTE>(w)), Byte(static_cast<BYTE>(w >> 8)); }
    void Short(short s) { Word(static_cast<WORD>(s)); }
    void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
    void String(const std::u16string& s)
    {
        for (char16_t c : s) {
            Word(c);
        }
        Word(0);
    }

    bool extended_;
    size_t countAt_ = 0;
    WORD count_ = 0;
    std::vector<BYTE> bytes_;
};

}  // namespace testing_support
