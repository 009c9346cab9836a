// Path batches as one line of text for table tests: "flags:x,y x,y |" per batch, points in FIX.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "host/testing.h"

namespace path_text {

inline std::string Text(const std::vector<host::PathBatch>& batches)
{
    std::string text;
    for (const host::PathBatch& batch : batches) {
        text += std::to_string(batch.flags) + ":";
        for (const POINTFIX& p : batch.points)
            text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        text += "|";
    }
    return text;
}

// A whole pixel as FIX.
inline POINTFIX Px(LONG x, LONG y)
{
    return POINTFIX{x * 16, y * 16};
}

constexpr FLONG kBegin = PD_BEGINSUBPATH | PD_RESETSTYLE;

}  // namespace path_text
