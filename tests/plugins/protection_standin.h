// The job-information watermark plug-in stand-in and the helper-program stand-in, as the
// tests see them: the texts, the switches, the call log.
#pragma once
#include <windows.h>

namespace protection_standin {

// The protection text of mode 0/2 and of the JOB_INFO_1W call ("<text> <user>").
constexpr const char16_t* kText = u"PROTECTED";
constexpr const char16_t* kFace = u"Arial";

// SetProc switches: "On" (IsJobInfoWMK_ONW's answer, 1), "Protect" (mode 1's answer, 1),
// "Result" (the fill calls' answer, 1), "BlockBytes" (the size asked for; 0: the whole block),
// "TextOutside" (1: the text pointer points into the plug-in's own memory), "Position",
// "Angle", "Density" (the block's members; 3, 0, 50), "Size" (points, 48).
using CallsProc = const char* (*)();
using SetProc = void (*)(const char* name, int value);
using ResetProc = void (*)();

// The helper stand-in (a sandbox program, ZXPRE.EXE): reads its parameter file, copies it
// to "<file>.seen", resumes the job of the printer named in the DEVMODE at byte 0 and removes
// the file; exit code 0. Built silent, it takes nothing and only returns once released.
using ReleaseProc = void (*)();
using RunningProc = int (*)();   // HelperStandInRunning: programs of the silent helper still running

}  // namespace protection_standin
