// The Windows interfaces the driver calls, as this host serves them.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winver.h"
#include "winuser.h"
#include "strsafe.h"
#include "winspool.h"
#include "wingdi.h"
#include "eventlog.h"
