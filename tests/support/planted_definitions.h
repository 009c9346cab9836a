// A driver node filled with setting definitions by the real FunctionDefinition
// reader, fed by hand (no files): views made with PlantedInfo() find it by name.
#pragma once
#include <winspool.h>

#include <string>
#include <vector>

struct DriverData;

struct PlantedSetting {
    int id;
    unsigned dataClass;
    std::u16string type;    // "bool", "ushort", "short", "int", "string", "binary"
    std::u16string value;   // the default as the file writes it (base64 for binary)
    unsigned dataSize = 4;
    unsigned dataMode = 0;
    unsigned dataOption = 0;
    int lower = 0;
    int upper = 0;
};

struct PlantedInfo {
    int id;
    int value;   // an Int printer information
};

// Appends the node to the process's list; FreeAllDriverData releases it.
DriverData* PlantDefinitions(const char16_t* driverName, const std::vector<PlantedSetting>& settings,
                             const std::vector<PlantedInfo>& infos = {});
// The FunctionDefinition XML of the same settings, for tests that install files.
std::string DefinitionFileText(const std::vector<PlantedSetting>& settings, const std::vector<PlantedInfo>& infos = {});
