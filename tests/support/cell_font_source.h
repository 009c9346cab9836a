// A font source of fixed cells for tests: every character is its own glyph
// (handle = code + 1), every glyph advances `cell` pixels and draws a filled
// box of cell x height pixels standing on the baseline.
#pragma once
#include "host/gdi/text_objects.h"

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class CellFontSource : public host::FontSource {
public:
    CellFontSource(std::u16string face, LONG cell, LONG height) : cell_(cell), height_(height)
    {
        const size_t nameBytes = (face.size() + 1) * sizeof(char16_t);
        block_.assign(sizeof(IFIMETRICS) + nameBytes, 0);
        auto* ifi = reinterpret_cast<IFIMETRICS*>(block_.data());
        ifi->cjThis = static_cast<ULONG>(block_.size());
        ifi->dpwszFamilyName = ifi->dpwszFaceName = ifi->dpwszStyleName = ifi->dpwszUniqueName = sizeof(IFIMETRICS);
        std::memcpy(block_.data() + sizeof(IFIMETRICS), face.c_str(), nameBytes);
        ifi->jWinCharSet = 0;
        ifi->jWinPitchAndFamily = 0x31;  // FF_MODERN, fixed pitch
        ifi->usWinWeight = 400;
        ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_CONSTANT_WIDTH;
        ifi->fwdUnitsPerEm = 1000;
        ifi->fwdWinAscender = 800;
        ifi->fwdWinDescender = 200;
        ifi->fwdAveCharWidth = ifi->fwdMaxCharInc = 600;
        ifi->rclFontBox = RECTL{0, 800, 600, -200};
        ifi->wcFirstChar = 0x20;
        ifi->wcLastChar = 0xFFFD;
    }
    const IFIMETRICS* Metrics() override { return reinterpret_cast<const IFIMETRICS*>(block_.data()); }
    bool GlyphData(HGLYPH hg, GLYPHDATA* data) override
    {
        if (hg == 0)
            return false;
        *data = GLYPHDATA{};
        data->hg = hg;
        data->fxD = data->fxAB = cell_ * 16;
        data->fxInkTop = -height_ * 16;
        data->rclInk = RECTL{0, -height_, cell_, 0};
        data->ptqD.x = static_cast<LONGLONG>(cell_) << 32;
        return true;
    }
    bool GlyphBits(HGLYPH hg, host::GlyphImage* image) override
    {
        if (hg == 0)
            return false;
        image->origin = POINTL{0, -height_};
        image->size = SIZEL{cell_, height_};
        image->bits.assign(static_cast<size_t>((cell_ + 7) / 8) * height_, 0xFF);
        return true;
    }
    void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
    {
        for (ULONG i = 0; i < count; ++i)
            handles[i] = static_cast<HGLYPH>(text[i]) + 1;
    }

protected:
    // For sources built on this one that answer other metrics.
    IFIMETRICS* MutableMetrics() { return reinterpret_cast<IFIMETRICS*>(block_.data()); }

private:
    std::vector<BYTE> block_;
    LONG cell_;
    LONG height_;
};

}  // namespace testsupport
