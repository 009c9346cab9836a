// The secrets a DEVMODE or a setting block must not carry once it is kept: the secure
// job's PIN (JobPin) and the plain user code (AccountName). The printer's protocol sends
// both in clear with the job, so only the job's own DEVMODE holds them; what the driver
// hands back to be stored (the printer's settings, a saved set) carries them empty.
#pragma once

class DevmodeAccessor;
struct SettingBlock;

void ClearSecretsAtRest(DevmodeAccessor* settings);
void ClearSecretsAtRest(SettingBlock* block);
