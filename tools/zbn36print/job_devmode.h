// The job's DEVMODE: the printer's default DEVMODE of the driver (a DevmodeHolder
// opened on the printer) with each setting of the job file written through its accessor.
#pragma once
#include "common/devmode/devmode_holder.h"
#include "tools/zbn36print/job_file.h"

// FALSE at the first setting the driver's definitions refuse (unknown id, read-only,
// wrong kind of value, outside the range or list, a paper the printer does not have),
// naming its line and the setting as written. Public fields (ids 1..34) also get their
// dmFields bit, as an application sets it with the field. The job's options are written to
// the printer's data (its installed options) first, each checked against its definition; the
// job's tickets are merged last.
BOOL ApplyJobSettings(const JobFile& job, DevmodeHolder* holder, JobMessage* error);
// A job file may set the id on this printer: defined, a DEVMODE setting, writable, a number or a text.
bool JobMaySet(DevmodeHolder* holder, DWORD id);
