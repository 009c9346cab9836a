// The one sink of the printer stream: bytes collect in the PDEV's spool buffer
// and go to the spooler in whole 4096-byte blocks; FlushSpool hands over the rest.
// A secure job's data are encrypted by the crypto plug-in block by block and
// framed as PJL resource writes.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;

constexpr DWORD kSpoolBlockBytes = 4096;
constexpr DWORD kStagingExtraBytes = 15360;
constexpr DWORD kFormattedLineBytes = 256;

// Whether this document's data go through the encryption (a vector secure job), decided
// once at its start and kept in the secure-job state; a restarted document keeps the
// decision its moved state carries.
void DecideSecureStream(PDEV* pdev);
// The encrypted stream takes the writes now: on for the document and not passed through.
bool SecureStreamTakesWrites(const PDEV* pdev);

// FALSE for NULL data or accepted, or when a block could not be written
// (JobFlag::WriteFailed set; the bytes of this call are not kept).
BOOL WriteSpool(PDEV* pdev, const BYTE* data, DWORD length, DWORD* accepted);
// Text without its terminator.
BOOL WriteSpoolText(PDEV* pdev, const char* text);
// FALSE for a NULL PDEV or a failed write (buffer unchanged, JobFlag::WriteFailed set).
BOOL FlushSpool(PDEV* pdev);
// The application's bytes of the PASSTHROUGH escape. In a vector document whose job header
// is still to come they are held, so that the stream opens with the UEL and the header (and
// a secure job with its clear header); SendHeldPassThrough sends them right after it, in the
// order received. Otherwise as WriteSpool. FALSE when they could be neither written nor held
// (JobFlag::WriteFailed set).
BOOL WritePassThrough(PDEV* pdev, const BYTE* data, DWORD length);
// After the job header: the held bytes, then none are held. FALSE (JobFlag::WriteFailed)
// when they could not be written.
BOOL SendHeldPassThrough(PDEV* pdev);
// One line formatted with the C library's printf rules, cut at 256 bytes. TRUE.
BOOL WriteFormatted(PDEV* pdev, const char* format, int value);
BOOL WriteKeepingTime(PDEV* pdev, WORD hours, WORD minutes);

BOOL FlushSecureBuffer(PDEV* pdev);
// Both TRUE with nothing done when the document's secure stream is off.
BOOL BeginEncryptedJob(PDEV* pdev);
BOOL EndEncryptedJob(PDEV* pdev);
// Unbinds the plug-in: every procedure pointer and the module handle are cleared.
void ReleaseCryptoPlugin(PDEV* pdev);

// FALSE when the job must stop: a failed write, or a cancel (ESC E then written).
BOOL CheckAbort(SURFOBJ* pso);

// The vector path's output buffers, sized from PageFlow::rowBytes; FALSE leaves none.
BOOL AllocOutputBuffers(PDEV* pdev);
// Every output buffer, the held pass-through bytes too.
BOOL FreeOutputBuffers(PDEV* pdev);
