// The image-processing plug-in of colour jobs, as the document entries load it;
// the PDEV teardown releases it too, for a job that never reached its end.
#pragma once
#include <windows.h>

struct PDEV;

// Unloads the plug-in, clears its module and procedure and frees its cached result.
void ReleaseImagePlugin(PDEV* pdev);
