// Results of NotifyDrvInstToPrinter.
#pragma once
#include <windows.h>

constexpr DWORD kNotifyDone = 0;         // the stored DEVMODEs carry the installer's duplex choice
constexpr DWORD kNotifyNothingDone = 1;  // no duplex printing, or no known choice: nothing written
constexpr DWORD kNotifyFailed = 2;       // the printer's information or global DEVMODE could not be read or written
