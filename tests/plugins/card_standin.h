// The ID-card plug-in stand-in's contract as the tests see it: the card it reads and
// its call log. Built whole, one that reports more bytes than its buffer holds
// (CARD_STANDIN_OVERREPORT) and one that finds no card (CARD_STANDIN_NO_CARD).
#pragma once

namespace card_standin {

constexpr const char* kCardData = "CARD-0042-SECURE";

// CardStandInCalls: the log, one line per call since the last reset.
using CallsProc = const char* (*)();
using ResetProc = void (*)();

}  // namespace card_standin
