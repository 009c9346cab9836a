// The spooler's built-in forms. The position in the table is the DMPAPER code less one,
// so a form's DMPAPER code is its position + 1; two reserved codes keep a placeholder.
#pragma once
#include <winspool.h>

#include <span>

namespace host::internal {

struct BuiltinForm {
    const char16_t* name;
    LONG width;    // thousandths of a millimetre
    LONG height;
};

std::span<const BuiltinForm> BuiltinForms();

}  // namespace host::internal
