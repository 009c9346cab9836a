// A driver node whose setting definitions (and Int printer informations) a test lists
// itself, read through the real FunctionDefinition reader as a file would be; views then
// find it by driver name without any file. The same lists as a definition file's XML, for
// tests that install files.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/database/printer_info_ids.h"

struct DriverData;

struct PlantedSetting {
    INT id;
    std::u16string type;    // "bool", "ushort", "short", "int", "string", "binary"
    std::u16string value;   // the default as the file writes it (base64 for binary)
    UINT dataSize = 4;
    UINT dataMode = 0;
    UINT dataClass = 0;
    INT lower = 0;
    INT upper = 0;
    std::vector<INT> list = {};   // the constant list; none when empty
    UINT dataOption = 0;
    UINT maxChar = 0;             // the string condition, written when any part is given
    UINT charType = 0;
    std::u16string prohibition = {};
};

struct PlantedInfo {
    PrinterInfoId id;
    INT value;   // an Int printer information
};

// The driver name of tests that need no name of their own.
constexpr const char16_t* kPlantedDriver = u"Planted Driver";

// Appends the node to the process's list; FreeAllDriverData releases it. NULL, and a test
// failure, when the node cannot be made or the reader refuses the lists.
DriverData* PlantDefinitions(const char16_t* driverName, const std::vector<PlantedSetting>& settings,
                             const std::vector<PlantedInfo>& infos = {});
// The FunctionDefinition XML of the same lists.
std::string DefinitionFileText(const std::vector<PlantedSetting>& settings, const std::vector<PlantedInfo>& infos = {});
