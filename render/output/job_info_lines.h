// Texts of the job header read from outside the PDEV: the job-information lines a
// secure job's clear header may carry, and the library's own product name and version.
#pragma once
#include <windows.h>

constexpr DWORD kJobInfoLineMaxChars = 1023;   // longer lines are cut to this
constexpr DWORD kVersionTextBytes = 256;

// Appends to out (outSize bytes, kept terminated) each CR LF line of text that names
// "ComputerName", "UserName" or "ReceptionTime", with its CR LF; text is read within
// length bytes. A line that no longer fits whole is left out. FALSE (out empty) for
// no text, a text shorter than 2 bytes or no room.
BOOL CopyJobInfoLines(const char* text, DWORD length, char* out, DWORD outSize);

// ProductName and ProductVersion of this library's version block, in the ANSI code
// page, read at every call into the caller's buffers (kVersionTextBytes each is
// enough). Empty texts when the block or a value is missing. FALSE (texts empty) when
// the block is there but could not be read.
BOOL GetModuleVersionStrings(char* productName, DWORD nameSize, char* productVersion, DWORD versionSize);
