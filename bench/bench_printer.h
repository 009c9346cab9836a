// The installed package with one named printer, in the sandbox all benchmarks of the process share.
// Each benchmark names its own printer and installs the package again, as the spooler allows.
#pragma once
#include <string>

// Makes the sandbox on first use, installs the package (with the rendering library when a
// path is given) and adds a printer of this name on its driver.
void InstallBenchPrinter(const char16_t* printerName, const std::string& renderLibrary);
// The same with the UI library as well, for what applications ask through the spooler.
void InstallBenchPrinter(const char16_t* printerName, const std::string& renderLibrary, const std::string& uiLibrary);
