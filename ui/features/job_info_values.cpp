// Look-up of single values in a job-information command text.
#include "ui/features/job_info_values.h"

BOOL GetJobInfoValue(const char*, UINT, const char*, char*, UINT) { return FALSE; }
BOOL GetComputerNameField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
BOOL GetPortNameField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
BOOL GetUserNameField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
BOOL GetAccountIdField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
BOOL GetUserIdField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
BOOL GetDocumentNameField(const char*, UINT, char*, UINT, UINT*) { return FALSE; }
void GetReceptionTimeField(const char*, char*, UINT, UINT*) {}
