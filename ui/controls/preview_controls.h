// The window procedures of the four custom control classes.
#pragma once
#include <windows.h>

LRESULT CALLBACK LayoutPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WatermarkPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RegionCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BitmapCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
