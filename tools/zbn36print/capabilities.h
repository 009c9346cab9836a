// zbn36print --capabilities: what DeviceCapabilitiesW answers for the tool printer.
#pragma once
#include <string>

// One line per capability, as a user checking the driver reads them; the printer must be installed.
std::string DescribeCapabilities();
