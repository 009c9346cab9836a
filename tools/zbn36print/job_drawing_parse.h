// The job file's page and drawing lines into the pages of the job (job_drawing.h).
#pragma once
#include <string_view>
#include <vector>

#include "tools/zbn36print/job_tokens.h"

// Where the file stands between lines: the path bracket of the page being read.
struct DrawingParse {
    int pathBegun = 0;   // line of an open beginpath
    int pathEnded = 0;   // line of an endpath whose path is not drawn yet
};

// `page` or a drawing command.
bool IsDrawingCommand(std::string_view word);
// Lines whose '#' words are colours.
bool TakesColour(std::string_view word);

// A page or drawing line whose first token is a word IsDrawingCommand names.
BOOL ParseDrawingLine(const std::vector<Token>& tokens, DrawingParse* state, LineParse* parse);
// At a page line and at the end of the file: no path may be left open or undrawn.
BOOL FinishDrawnPage(DrawingParse* state, LineParse* parse);
