// Access rights every securable object shares, with their Windows values: the generic
// rights an open may ask for and the file object's specific data rights.
#pragma once
#include "windef.h"

typedef DWORD ACCESS_MASK;

// --- generic rights, mapped by each object type to its own specific rights
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

// --- specific rights of a file
#define FILE_READ_DATA 0x00000001u
#define FILE_WRITE_DATA 0x00000002u
#define FILE_APPEND_DATA 0x00000004u
