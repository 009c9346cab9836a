// Definition nodes for the settings-core tests, through the reader's own rules.
#include "tests/support/planted_definitions.h"

#include <gtest/gtest.h>

#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/services/memory.h"
#include "tests/support/sax_feeder.h"

namespace {

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII only. The text ends up in a
// file declared as UTF-8, so types, values and prohibited characters must stay within ASCII:
// u"int" becomes "int", while U+0141 would become 0x41, "A".
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += static_cast<char>(c);
    return out;
}

// Shared by FeedSetting and DefinitionFileText so that both leave out the element for the same
// settings. One non-default field is enough: maxChar 0 with charType 1 still yields the element,
// with MaxChar written as 0.
bool HasStringCondition(const PlantedSetting& s) { return s.maxChar != 0 || s.charType != 0 || !s.prohibition.empty(); }

// Plays one setting to the reader as the start, text and end events a parser would raise. The
// nesting and order mirror DefinitionFileText, so a new element has to be added in both places.
void FeedSetting(FunctionDefinitionReader& reader, const PlantedSetting& s)
{
    Start(reader, u"FunctionData", {{u"id", Number(s.id)}});
    Leaf(reader, u"DataClass", Number(s.dataClass));
    Leaf(reader, u"DataMode", Number(s.dataMode));
    Leaf(reader, u"Value", s.value, {{u"type", s.type}});
    Leaf(reader, u"DataSize", Number(s.dataSize));
    Leaf(reader, u"DataOption", Number(s.dataOption));
    Start(reader, u"Range");
    Leaf(reader, u"Upper", Number(s.upper));
    Leaf(reader, u"Lower", Number(s.lower));
    End(reader, u"Range");
    if (!s.list.empty()) {
        Start(reader, u"ConstantList");
        // The count is taken from the list itself, so it agrees with the Value leaves that follow:
        // {1, 2, 9} gives count 3 and three leaves, each carrying the setting's own type.
        Start(reader, u"DataList", {{u"count", Number(static_cast<long long>(s.list.size()))}});
        for (INT v : s.list)
            Leaf(reader, u"Value", Number(v), {{u"type", s.type}});
        End(reader, u"DataList");
        End(reader, u"ConstantList");
    }
    if (HasStringCondition(s)) {
        Start(reader, u"StringCondition");
        Leaf(reader, u"MaxChar", Number(s.maxChar));
        Leaf(reader, u"CharType", Number(s.charType));
        if (!s.prohibition.empty())
            Leaf(reader, u"ProhibitionChar", s.prohibition);
        End(reader, u"StringCondition");
    }
    End(reader, u"FunctionData");
}

}  // namespace

// Builds one node by driving the reader through a whole document, then links it into the global
// list, which still refers to it after the return. Returns null, with a test failure recorded, if
// allocation fails. The EXPECT checks don't stop the function, so a node whose reading failed is
// linked and returned too.
DriverData* PlantDefinitions(const char16_t* driverName, const std::vector<PlantedSetting>& settings,
                             const std::vector<PlantedInfo>& infos)
{
    // No constructor runs on this raw memory, so the fields rely on the zero fill for their
    // starting values.
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    if (node == nullptr) {
        ADD_FAILURE() << "no memory for the planted node";
        return nullptr;
    }
    // The limit counts the terminator, so a name keeps at most 259 characters.
    lstrcpynW(node->fileList.driverName, driverName, 260);
    // Points into the node's own buffer: it is valid as long as the node is and must not be freed
    // separately.
    node->name = node->fileList.driverName;
    FunctionDefinitionReader reader(node);
    EXPECT_EQ(S_OK, reader.startDocument());
    Start(reader, u"FunctionDefinition");
    Start(reader, u"FunctionInfo", {{u"count", Number(static_cast<long long>(settings.size()))}});
    for (const PlantedSetting& s : settings)
        FeedSetting(reader, s);
    End(reader, u"FunctionInfo");
    // With no infos the whole section is skipped here, whereas DefinitionFileText still writes it
    // with count 0.
    if (!infos.empty()) {
        Start(reader, u"PrinterInfo", {{u"count", Number(static_cast<long long>(infos.size()))}});
        for (const PlantedInfo& info : infos) {
            Start(reader, u"SupportData", {{u"id", Number(static_cast<UINT>(info.id))}});
            Leaf(reader, u"Value", Number(info.value), {{u"type", u"int"}});
            Leaf(reader, u"DataSize", u"4");
            End(reader, u"SupportData");
        }
        End(reader, u"PrinterInfo");
    }
    End(reader, u"FunctionDefinition");
    EXPECT_EQ(S_OK, reader.endDocument());
    // Linked at the head once the events are done, so the newest node comes first: planting A and
    // then B gives B, A.
    node->next = g_driverDataList;
    g_driverDataList = node;
    return node;
}

// Writes the same definitions as XML text for tests that need a document, without touching the
// global list. Strings are inserted as given, so they must already be valid XML content.
std::string DefinitionFileText(const std::vector<PlantedSetting>& settings, const std::vector<PlantedInfo>& infos)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FunctionDefinition>\n";
    xml += "<FunctionInfo count=\"" + std::to_string(settings.size()) + "\">\n";
    for (const PlantedSetting& s : settings) {
        xml += "<FunctionData id=\"" + std::to_string(s.id) + "\"><DataClass>" + std::to_string(s.dataClass) +
               "</DataClass><DataMode>" + std::to_string(s.dataMode) + "</DataMode><Value type=\"" + Narrow(s.type) +
               "\">" + Narrow(s.value) + "</Value><DataSize>" + std::to_string(s.dataSize) + "</DataSize><DataOption>" +
               std::to_string(s.dataOption) + "</DataOption><Range><Upper>" + std::to_string(s.upper) +
               "</Upper><Lower>" + std::to_string(s.lower) + "</Lower></Range>";
        if (!s.list.empty()) {
            xml += "<ConstantList><DataList count=\"" + std::to_string(s.list.size()) + "\">";
            for (INT v : s.list)
                xml += "<Value type=\"" + Narrow(s.type) + "\">" + std::to_string(v) + "</Value>";
            xml += "</DataList></ConstantList>";
        }
        if (HasStringCondition(s)) {
            xml += "<StringCondition><MaxChar>" + std::to_string(s.maxChar) + "</MaxChar><CharType>" +
                   std::to_string(s.charType) + "</CharType>";
            if (!s.prohibition.empty())
                xml += "<ProhibitionChar>" + Narrow(s.prohibition) + "</ProhibitionChar>";
            xml += "</StringCondition>";
        }
        xml += "</FunctionData>\n";
    }
    xml += "</FunctionInfo>\n<PrinterInfo count=\"" + std::to_string(infos.size()) + "\">\n";
    for (const PlantedInfo& info : infos)
        xml += "<SupportData id=\"" + std::to_string(static_cast<UINT>(info.id)) + "\"><Value type=\"int\">" +
               std::to_string(info.value) + "</Value><DataSize>4</DataSize></SupportData>\n";
    xml += "</PrinterInfo>\n</FunctionDefinition>\n";
    return xml;
}
