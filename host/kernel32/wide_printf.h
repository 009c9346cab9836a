// The Windows wide printf engine behind StringCchPrintfW, writing into a
// counted buffer that always keeps room for its NUL.
#pragma once
#include <windows.h>

#include <cstdarg>

namespace host::internal {

// The caller's buffer with room kept for the NUL; remembers whether output was cut.
class CountedWideOutput {
public:
    CountedWideOutput(LPWSTR dest, size_t cchDest) : dest_(dest), room_(cchDest - 1) {}

    void Put(WCHAR c)
    {
        if (used_ < room_)
            dest_[used_++] = c;
        else
            cut_ = true;
    }
    void Repeat(WCHAR c, size_t count)
    {
        for (; count > 0 && !cut_; --count)
            Put(c);
    }
    HRESULT Finish()
    {
        dest_[used_] = 0;
        return cut_ ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
    }
    HRESULT Fail()
    {
        dest_[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }

private:
    LPWSTR dest_;
    size_t room_;
    size_t used_ = 0;
    bool cut_ = false;
};

// Formats into `out`; false for a conversion the Windows CRT rejects or the
// host does not serve (%n, an unknown letter, a '%' at the end).
bool FormatWide(CountedWideOutput& out, LPCWSTR format, va_list argList);

}  // namespace host::internal
