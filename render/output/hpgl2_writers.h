// HP-GL/2 instruction writers, in their least form until the value cache lands: each
// instruction goes out as asked, equal values included.
#pragma once
#include <windows.h>

struct PDEV;

// RO: the coordinate-system rotation in degrees. TRUE.
BOOL SetRotation(PDEV* pdev, INT degrees);
// The HP-GL/2 initialisation of a job (IN, pens, pattern, label origin, width unit). TRUE.
BOOL WriteHpgl2Init(PDEV* pdev);
