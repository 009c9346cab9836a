// The PJL job header of the vector path, written at the first page of a job.
#pragma once
#include <windows.h>

struct PDEV;

// FALSE when the header could not be written.
BOOL WriteJobHeader(PDEV* pdev);
