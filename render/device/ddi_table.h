// The table of DDI functions handed to GDI.
#pragma once
#include <winddi.h>

constexpr ULONG kDdiFunctionCount = 30;
extern const DRVFN g_ddiFunctions[kDdiFunctionCount];
