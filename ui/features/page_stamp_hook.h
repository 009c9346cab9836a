// The page stamp's per-DC state in the document record's DocumentSlotId::PageStamp slot.
#pragma once
#include <windows.h>

struct PageStampState {
    INT stampPages;    // the last answer of PrivateEscape::GetStampPages; -1 not asked (or 0)
    UINT targetPage;   // 0-based page of the job stamped when the watermark is on the first page only
};
