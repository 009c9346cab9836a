// The one sink of the printer stream: bytes collect in the PDEV's spool buffer
// and go to the spooler in whole blocks; FlushSpool hands over the rest.
#pragma once
#include <windows.h>

struct PDEV;

// Hands the filled part of the spool buffer to the spooler. FALSE for a NULL
// PDEV or when the write fails; a failed write sets JobFlag::WriteFailed.
BOOL FlushSpool(PDEV* pdev);
