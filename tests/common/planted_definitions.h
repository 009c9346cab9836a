// Plants a driver node whose setting definitions a DEVMODE test lists itself,
// read through the FunctionDefinition reader as the file would be; views then
// find it by driver name without any file.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/services/memory.h"
#include "tests/support/sax_feeder.h"

// Describes one setting, which PlantDefinitions turns into the element events of a definition file
// and feeds to FunctionDefinitionReader. The reader fills a new driver node, which then joins the
// global driver list under kPlantedDriver. The defaults let a test state just the id, type and
// value, and optional parts left empty produce no elements.
struct PlantedDefinition {
    INT id;
    const char16_t* type;          // bool, ushort, short, int, string, binary
    std::u16string value;          // binary: base64
    UINT dataSize = 4;
    UINT dataMode = 0;
    UINT dataClass = 0;
    INT lower = 0;
    INT upper = 0;
    std::vector<INT> list = {};
    UINT dataOption = 0;
    UINT maxChar = 0;
    UINT charType = 0;
    std::u16string prohibition = {};
};

constexpr const char16_t* kPlantedDriver = u"Planted Driver";

// Appends a node named kPlantedDriver to the process list; FreeAllDriverData removes it.
inline void PlantDefinitions(const std::vector<PlantedDefinition>& definitions)
{
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    ASSERT_NE(nullptr, node);
    lstrcpynW(node->fileList.driverName, kPlantedDriver, 260);
    // The name points into the node's own buffer, so it lives as long as the node and needs no
    // separate release.
    node->name = node->fileList.driverName;
    FunctionDefinitionReader reader(node);
    ASSERT_EQ(S_OK, reader.startDocument());
    Start(reader, u"FunctionDefinition");
    Start(reader, u"FunctionInfo", {{u"count", Number(static_cast<long long>(definitions.size()))}});
    for (const PlantedDefinition& d : definitions) {
        Start(reader, u"FunctionData", {{u"id", Number(d.id)}});
        Leaf(reader, u"DataClass", Number(d.dataClass));
        Leaf(reader, u"DataMode", Number(d.dataMode));
        Leaf(reader, u"Value", d.value, {{u"type", d.type}});
        Leaf(reader, u"DataSize", Number(d.dataSize));
        Leaf(reader, u"DataOption", Number(d.dataOption));
        Start(reader, u"Range");
        Leaf(reader, u"Upper", Number(d.upper));
        Leaf(reader, u"Lower", Number(d.lower));
        End(reader, u"Range");
        // An empty list leaves out the whole ConstantList element instead of sending a count of 0.
        // List entries carry the same type as the setting's value.
        if (!d.list.empty()) {
            Start(reader, u"ConstantList");
            Start(reader, u"DataList", {{u"count", Number(static_cast<long long>(d.list.size()))}});
            for (INT v : d.list)
                Leaf(reader, u"Value", Number(v), {{u"type", d.type}});
            End(reader, u"DataList");
            End(reader, u"ConstantList");
        }
        // One string rule is enough to send the element; the maximum length and character type
        // then go along even when they are 0.
        if (d.maxChar != 0 || d.charType != 0 || !d.prohibition.empty()) {
            Start(reader, u"StringCondition");
            Leaf(reader, u"MaxChar", Number(d.maxChar));
            Leaf(reader, u"CharType", Number(d.charType));
            if (!d.prohibition.empty())
                Leaf(reader, u"ProhibitionChar", d.prohibition);
            End(reader, u"StringCondition");
        }
        End(reader, u"FunctionData");
    }
    End(reader, u"FunctionInfo");
    End(reader, u"FunctionDefinition");
    ASSERT_EQ(S_OK, reader.endDocument());
    // Linked in after endDocument has succeeded, so a node that failed to read does not get into
    // the list. It goes in at the head, in front of nodes already there.
    node->next = g_driverDataList;
    g_driverDataList = node;
}
