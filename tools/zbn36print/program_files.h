// The files of one run: the job file read whole, and OUT.prn replaced only by a complete stream.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A file name next to the job file: no folder part, not "." or "..".
bool PlainFileName(const std::string& name);

// The whole file; false with the reason ("Is a directory", the read's error) otherwise.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason);

// Writes the bytes to a temporary file beside `path` and renames it over `path` once all
// of them are written, so a failed write leaves the old file as it was. A `path` that is
// not a regular file (a device, a pipe) is written in place. False with the reason.
bool ReplaceFile(const std::string& path, const std::vector<BYTE>& bytes, std::string* reason);
