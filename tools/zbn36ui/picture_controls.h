// The picture controls of the open sheet's dialog module in each of their looks and under
// a table of colour adjustments, drawn as one picture (the `pictures` script action).
#pragma once
#include <string>

// Writes <dir>/picture-controls.png and the list of its colour requests <dir>/colour-adjustment.txt;
// false with the reason when the dialog module or the control class is not there.
bool DrawPictureControls(const std::string& dir, std::string* why);
