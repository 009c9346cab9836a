// The common controls' data, for their procedures, the headless user and the picture.
#pragma once
#include <commctrl.h>

#include <string>
#include <vector>

namespace host::internal {

struct HeaderItem {
    std::u16string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM data = 0;
};

struct HeaderState {
    std::vector<HeaderItem> items;
};

struct ListViewItem {
    std::vector<std::u16string> texts;  // [0] the item, then its sub-items
    LPARAM data = 0;
    UINT state = 0;
};

struct ListViewState {
    HWND header = nullptr;
    DWORD exStyle = 0;
    std::vector<ListViewItem> items;
    int top = 0;
    int rowHeight = 17;
};

struct UpDownState {
    int lower = 100;  // the default range runs from 100 down to 0: the up arrow lowers it
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    int base = 10;
};

struct TrackBarState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int page = 20;
    int line = 1;
    int ticFrequency = 1;
    HWND leftBuddy = nullptr;   // left or top
    HWND rightBuddy = nullptr;  // right or bottom
};

}  // namespace host::internal
