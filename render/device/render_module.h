// Process-wide state of the rendering library: its module handle (also its
// base address) and the default glyph set, written once and then only read.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <atomic>

extern HMODULE g_renderModule;
extern std::atomic<FD_GLYPHSET*> g_defaultGlyphSet;

BOOL WINAPI RenderDllMain(HMODULE module, DWORD reason, LPVOID reserved);
