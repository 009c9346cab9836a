// The spooler's drivers and environments, shared by the driver files. A driver
// belongs to the sandbox it was added in: a new sandbox starts without drivers.
#pragma once
#include <winspool.h>

#include "host/testing.h"

#include <optional>
#include <string>

namespace host::internal {

// An environment the spooler knows and its folder name under spool\drivers and spool\prtprocs.
struct Environment {
    LPCWSTR name;
    LPCWSTR folder;
};
// NULL is the local environment; nullptr for a name the spooler does not know (any case).
const Environment* FindEnvironment(LPCWSTR name);
// The one environment whose drivers are installed here.
bool IsLocalEnvironment(const Environment& environment);
inline constexpr char16_t kLocalEnvironment[] = u"Windows x64";
inline constexpr char16_t kLocalDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64";

// The driver of that name (case-insensitive) added in the current sandbox.
std::optional<DriverSetup> FindPrinterDriver(LPCWSTR name);
// Before a driver of that name is replaced or deleted (or its files overwritten): GDI
// lets go of the rendering library of its old path and of the new one when no DC uses it.
void RetireDriverLibraries(const std::u16string& driverName, const std::u16string& newDriverPath);

}  // namespace host::internal
