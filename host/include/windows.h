// The Windows interfaces the driver calls, as this host serves them.
#pragma once
#include "eventlog.h"
#include "strsafe.h"
#include "winbase.h"
#include "windef.h"
#include "winerror.h"
#include "wingdi.h"
#include "winnt.h"
#include "winspool.h"
#include "winuser.h"
#include "winver.h"
