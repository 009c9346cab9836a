// The name tables of ticket conversion.
#include "ui/entry/ticket_names.h"

#include <cstdio>
#include <string_view>

#include "ui/entry/print_schema_names.h"

// Translates between the names a print ticket gives papers and input bins and the DEVMODE numbers
// behind them, and turns a resolution name into its quality-mode code. Papers are found by
// scanning this table from the top; a code outside it is written as, or read from, "User" and ten
// digits. The directions are not exact inverses, because unknown paper and bin names fall back to
// a default, while an unknown resolution gives -1. Row order decides for a repeated code:
// User0000000269 and NorthAmericaTabloidExtra both read as 269, but 269 is written as
// User0000000269, the earlier row.
const MediaSizeName MediaSizeNameTable[47] = {
    {u"ISOA3", kPskUri, 8},
    {u"ISOA4", kPskUri, 9},
    {u"ISOA5", kPskUri, 11},
    {u"ISOA6", kPskUri, 70},
    {u"JISB4", kPskUri, 12},
    {u"JISB5", kPskUri, 13},
    {u"User0000000257", PrivateSchemaNamespace, 257},
    {u"NorthAmericaLetter", kPskUri, 1},
    {u"NorthAmericaLegal", kPskUri, 5},
    {u"User0000000268", PrivateSchemaNamespace, 268},
    {u"OtherMetricFolio", kPskUri, 14},
    {u"NorthAmericaExecutive", kPskUri, 7},
    {u"NorthAmericaTabloid", kPskUri, 3},
    {u"User0000000269", PrivateSchemaNamespace, 269},
    {u"NorthAmericaTabloidExtra", kPskUri, 269},
    {u"User0000000266", PrivateSchemaNamespace, 266},
    {u"User0000000267", PrivateSchemaNamespace, 267},
    {u"JapanHagakiPostcard", kPskUri, 43},
    {u"JapanDoubleHagakiPostcardRotated", kPskUri, 82},
    {u"JapanChou3Envelope", kPskUri, 73},
    {u"JapanChou4Envelope", kPskUri, 74},
    {u"JapanYou4Envelope", kPskUri, 91},
    {u"JapanKaku2Envelope", kPskUri, 71},
    {u"JapanKaku3Envelope", kPskUri, 72},
    {u"User0000000259", PrivateSchemaNamespace, 259},
    {u"User0000000271", PrivateSchemaNamespace, 271},
    {u"ISODLEnvelope", kPskUri, 27},
    {u"ISOC4Envelope", kPskUri, 30},
    {u"ISOC5Envelope", kPskUri, 28},
    {u"ISOC6Envelope", kPskUri, 31},
    {u"NorthAmericaNumber9Envelope", kPskUri, 19},
    {u"NorthAmericaNumber10Envelope", kPskUri, 20},
    {u"NorthAmericaMonarchEnvelope", kPskUri, 37},
    {u"NorthAmericaStatement", kPskUri, 6},
    {u"User0000000270", PrivateSchemaNamespace, 270},
    {u"User0000000275", PrivateSchemaNamespace, 275},
    {u"User0000000276", PrivateSchemaNamespace, 276},
    {u"User0000000277", PrivateSchemaNamespace, 277},
    {u"User0000000280", PrivateSchemaNamespace, 280},
    {u"User0000000281", PrivateSchemaNamespace, 281},
    {u"User0000000282", PrivateSchemaNamespace, 282},
    {u"User0000000283", PrivateSchemaNamespace, 283},
    {u"User0000000284", PrivateSchemaNamespace, 284},
    {u"User0000000285", PrivateSchemaNamespace, 285},
    {u"User0000000286", PrivateSchemaNamespace, 286},
    {u"User0000000258", PrivateSchemaNamespace, 258},
    {u"User0000000256", PrivateSchemaNamespace, 256},
};

// A row's position is its code, so the blank rows keep the later ones in place: X1200Y1200L2 is
// code 14, and dropping a blank row above it would turn it into 13.
const ResolutionOption ResolutionOptionTable[21] = {
    {u"", 0, u"", u"", u""},
    {u"", 0, u"", u"", u""},
    {u"X0300Y0300L2", 1272, u"300", u"300", u"2"},
    {u"", 0, u"", u"", u""},
    {u"X0600Y0600L2", 1274, u"600", u"600", u"2"},
    {u"X0600Y0600L4", 1719, u"600", u"600", u"4"},
    {u"X0600Y0600L16", 1274, u"600", u"600", u"16"},
    {u"X0600Y0600L32", 1274, u"600", u"600", u"32"},
    {u"", 0, u"", u"", u""},
    {u"X0600Y1200L2", 1702, u"600", u"1200", u"2"},
    {u"", 0, u"", u"", u""},
    {u"", 0, u"", u"", u""},
    {u"", 0, u"", u"", u""},
    {u"", 0, u"", u"", u""},
    {u"X1200Y1200L2", 1700, u"1200", u"1200", u"2"},
    {u"", 0, u"", u"", u""},
    {u"", 0, u"", u"", u""},
    {u"X1200Y2400L2", 1718, u"1200", u"2400", u"2"},
    {u"X1200Y1200L4", 1700, u"1200", u"1200", u"4"},
    {u"X0600Y2400L2", 1719, u"600", u"2400", u"2"},
    {u"X1200Y0600L16", 1702, u"1200", u"600", u"16"},
};

namespace {

constexpr std::u16string_view kUserPrefix = u"User";
constexpr size_t kUserDigits = 10;

}  // namespace

WORD MediaSizeNameToPaperSize(const WCHAR* local)
{
    // Null is read as an empty name, which matches no row, is too short for the "User" form and so
    // ends at 9.
    const std::u16string_view name(local != nullptr ? local : u"");
    for (const MediaSizeName& row : MediaSizeNameTable)
        if (name == row.name)
            return row.paper;
    // "User" and ten decimal digits name a paper by its code, which must fit the DEVMODE's 16 bits.
    if (name.size() == kUserPrefix.size() + kUserDigits && name.substr(0, kUserPrefix.size()) == kUserPrefix) {
        // Ten digits reach 9,999,999,999, more than 32 bits can hold, so the number is built in 64
        // bits and checked for range afterwards.
        unsigned long long code = 0;
        bool digits = true;
        for (char16_t c : name.substr(kUserPrefix.size())) {
            // One character that is not a digit clears the flag for good; the loop runs on, but
            // the number it builds is then ignored.
            digits = digits && c >= u'0' && c <= u'9';
            code = code * 10 + static_cast<unsigned>(c - u'0');
        }
        // The limit is 0x7FFF because dmPaperSize is a signed 16-bit field. User0000000300 gives
        // 300, while User0000000000 and User0000032768 fall through to 9.
        if (digits && code != 0 && code <= 0x7FFF)
            return static_cast<WORD>(code);
    }
    return 9;
}

void PaperSizeToMediaSizeName(INT paper, const WCHAR** nameSpace, std::u16string* name)
{
    // Paper 0 is looked up as 9 and leaves the loop as ISOA4, so the "User" form below is not
    // reached for it.
    const INT code = paper == 0 ? 9 : paper;
    for (const MediaSizeName& row : MediaSizeNameTable)
        if (row.paper == code) {
            *nameSpace = row.nameSpace;
            *name = row.name;
            return;
        }
    char text[24];
    // Zero padding gives the fixed width that MediaSizeNameToPaperSize expects: paper 300 becomes
    // User0000000300 and reads back as 300.
    std::snprintf(text, sizeof(text), "User%010d", paper);
    *nameSpace = PrivateSchemaNamespace;
    // The text is plain ASCII, so each char widens to one UTF-16 unit with the same value.
    name->assign(text, text + std::char_traits<char>::length(text));
}

// Compares the local name alone, exactly and with case, so "Manual" gives 4 whichever namespace
// the ticket put it in.
INT InputBinNameToSource(const WCHAR* local)
{
    static constexpr struct {
        const char16_t* name;
        INT source;
    } kBins[] = {{u"AutoSelect", 7},       {u"Upper", 1},           {u"User0000000259", 259},
                 {u"User0000000260", 260}, {u"User0000000261", 261}, {u"User0000000262", 262},
                 {u"User0000000258", 258}, {u"User0000000257", 257}, {u"Manual", 4}};
    const std::u16string_view name(local != nullptr ? local : u"");
    for (const auto& bin : kBins)
        if (name == bin.name)
            return bin.source;
    return 7;
}

// A source without a name of its own is written as AutoSelect, so 15, for example, reads back as
// 7.
void SourceToInputBinName(INT source, const WCHAR** name, const WCHAR** nameSpace)
{
    // Entry i names source 257 + i, so the order must stay numeric: source 259 takes index 2. The
    // names are string literals, so the pointers handed out stay valid after the return.
    static constexpr const char16_t* kUserBins[] = {u"User0000000257", u"User0000000258", u"User0000000259",
                                                    u"User0000000260", u"User0000000261", u"User0000000262"};
    if (source == 1) {
        *name = u"Upper";
        *nameSpace = kPskUri;
    } else if (source == 4) {
        *name = u"Manual";
        *nameSpace = PrivateSchemaNamespace;
    } else if (source >= 257 && source <= 262) {
        *name = kUserBins[source - 257];
        *nameSpace = PrivateSchemaNamespace;
    } else {
        *name = u"AutoSelect";
        *nameSpace = kPskUri;
    }
}

INT ResolutionNameToCode(const WCHAR* local)
{
    const std::u16string_view name(local != nullptr ? local : u"");
    // The blank rows all have the empty name, so without the empty check a null or empty name
    // would match row 0 and return code 0 instead of -1.
    for (INT code = 0; code < 21; ++code)
        if (!name.empty() && name == ResolutionOptionTable[code].name)
            return code;
    return -1;
}
