// Setting ids shared by both driver libraries and the definition files: the FunctionID of
// every FunctionData in ZBN36FD.XML, which carries the ids in decimal (the reader uses _wtoi).
// Ids 1-34 are public DEVMODE fields, 35-64 dmFields bits, 65 and up private document settings,
// 0x10000 and up device options, 0x20000 and up user-data record fields (DataClass = high word).
#pragma once
#include <windows.h>

enum class SettingId : UINT {
    // Public DEVMODEW fields (Windows values), numbered in their DEVMODEW order.
    DeviceName = 1,  // dmDeviceName, 32 characters; name chosen here
    SpecVersion = 2,  // dmSpecVersion; name chosen here
    DriverVersion = 3,  // dmDriverVersion; name chosen here
    DevmodeSize = 4,  // dmSize in bytes; name chosen here
    DriverExtra = 5,  // dmDriverExtra in bytes; name chosen here
    FieldMask = 6,  // dmFields: the DM_* bits of the fields in use; name chosen here
    Orientation = 7,  // dmOrientation: 1 portrait, 2 landscape
    PaperSize = 8,  // dmPaperSize: DMPAPER code, 256 user size, 356 and up custom papers
    PaperLength = 9,  // dmPaperLength in 0.1 mm
    PaperWidth = 10,  // dmPaperWidth in 0.1 mm
    Scale = 11,  // dmScale in percent
    Copies = 12,  // dmCopies
    DefaultSource = 13,  // dmDefaultSource: 1 upper tray, 4 manual feed, 7 automatic, 257..262 driver trays
    PrintQuality = 14,  // dmPrintQuality: dpi, or DMRES_HIGH -4 .. DMRES_DRAFT -1
    Color = 15,  // dmColor: 1 DMCOLOR_MONOCHROME, 2 DMCOLOR_COLOR; name chosen here
    Duplex = 16,  // dmDuplex: 1 simplex, 2 long edge, 3 short edge
    YResolution = 17,  // dmYResolution in dpi; name chosen here
    TTOption = 18,  // dmTTOption: 1 bitmap, 2 download, 3 substitute device font, 4 download outline; name chosen here
    Collate = 19,  // dmCollate: 0 DMCOLLATE_FALSE, 1 DMCOLLATE_TRUE; name chosen here
    FormName = 20,  // dmFormName, 32 characters; name chosen here
    LogPixels = 21,  // dmLogPixels; name chosen here
    BitsPerPel = 22,  // dmBitsPerPel; name chosen here
    PelsWidth = 23,  // dmPelsWidth; name chosen here
    PelsHeight = 24,  // dmPelsHeight; name chosen here
    Nup = 25,  // dmNup (the union with dmDisplayFlags); name chosen here
    DisplayFrequency = 26,  // dmDisplayFrequency; name chosen here
    IcmMethod = 27,  // dmICMMethod; name chosen here
    IcmIntent = 28,  // dmICMIntent; name chosen here
    DevmodeMediaType = 29,  // dmMediaType (the driver's media type is MediaType); name chosen here
    DitherType = 30,  // dmDitherType; name chosen here
    Reserved1 = 31,  // dmReserved1; name chosen here
    Reserved2 = 32,  // dmReserved2; name chosen here
    PanningWidth = 33,  // dmPanningWidth; name chosen here
    PanningHeight = 34,  // dmPanningHeight; name chosen here
    // dmFields bits, value 0 or 1.
    FieldOrientation = 35,  // dmFields bit DM_ORIENTATION; name chosen here
    FieldPaperSize = 36,  // dmFields bit DM_PAPERSIZE; name chosen here
    FieldPaperLength = 37,  // dmFields bit DM_PAPERLENGTH; name chosen here
    FieldPaperWidth = 38,  // dmFields bit DM_PAPERWIDTH; name chosen here
    FieldScale = 39,  // dmFields bit DM_SCALE; name chosen here
    FieldCopies = 40,  // dmFields bit DM_COPIES; name chosen here
    FieldDefaultSource = 41,  // dmFields bit DM_DEFAULTSOURCE; name chosen here
    FieldPrintQuality = 42,  // dmFields bit DM_PRINTQUALITY; name chosen here
    FieldColor = 46,  // dmFields bit DM_COLOR; name chosen here
    FieldDuplex = 47,  // dmFields bit DM_DUPLEX; name chosen here
    FieldYResolution = 48,  // dmFields bit DM_YRESOLUTION; name chosen here
    FieldTTOption = 49,  // dmFields bit DM_TTOPTION; name chosen here
    FieldCollate = 50,  // dmFields bit DM_COLLATE; name chosen here
    FieldFormName = 51,  // dmFields bit DM_FORMNAME; name chosen here
    FieldLogPixels = 52,  // dmFields bit DM_LOGPIXELS; name chosen here
    FieldBitsPerPel = 53,  // dmFields bit DM_BITSPERPEL; name chosen here
    FieldPelsWidth = 54,  // dmFields bit DM_PELSWIDTH; name chosen here
    FieldPelsHeight = 55,  // dmFields bit DM_PELSHEIGHT; name chosen here
    FieldNup = 57,  // dmFields bit DM_NUP; name chosen here
    FieldDisplayFrequency = 58,  // dmFields bit DM_DISPLAYFREQUENCY; name chosen here
    FieldIcmMethod = 59,  // dmFields bit DM_ICMMETHOD; name chosen here
    FieldIcmIntent = 60,  // dmFields bit DM_ICMINTENT; name chosen here
    FieldMediaType = 61,  // dmFields bit DM_MEDIATYPE; name chosen here
    FieldDitherType = 62,  // dmFields bit DM_DITHERTYPE; name chosen here
    FieldPanningWidth = 63,  // dmFields bit DM_PANNINGWIDTH; name chosen here
    FieldPanningHeight = 64,  // dmFields bit DM_PANNINGHEIGHT; name chosen here
    // Private document settings (DataClass 0).
    LayoutSelection = 66,  // layout choice of the pages: 0 normal, 1 booklet, 2 poster, 3..8 N-up 2, 4, 6, 8, 9, 16
    LayoutKind = 67,  // 0 normal or N-up, 1 booklet, 2 poster
    PagesPerSheet = 69,  // N-up pages per sheet
    NupColumns = 70,  // N-up cells across
    NupRows = 71,  // N-up cells down
    NupOrderPortrait = 72,  // N-up page-order code on portrait sheets: 1, 2, 4, 8
    NupOrderLandscape = 73,  // N-up page-order code on landscape sheets: 1, 2, 4, 8
    NupBorder = 74,  // N-up frame line style 0 none .. 5
    JournalSetting75 = 75,  // one of the settings that keep GDI journaling of vector pages on; name chosen here
    BookletSubsetSheets = 77,  // booklet subset size: -1 one booklet, 1..4
    BookletDouble = 79,  // booklet with two pages per side
    BookletReversed = 80,  // booklet bound on the other edge (reversed order)
    BookletReducedSize = 81,  // booklet pages scaled down to the half sheet
    BookletSubsetsOn = 82,  // booklet printed in subsets
    ImageShiftSwap = 83,  // booklet image shift turned with the sheet
    BookletSubsetPages = 85,  // pages per booklet subset
    OutputPaperSize = 86,  // paper of the printed sheet when it differs from the document paper
    OutputPaperOn = 88,  // print on OutputPaperSize (fit to paper)
    OutputPaperCustomKind = 90,  // custom output paper is an envelope (264) rather than a sheet (263)
    OutputPaperWidth = 91,  // width of a custom output paper in 0.1 mm
    OutputPaperLength = 92,  // length of a custom output paper in 0.1 mm
    PosterTiles = 96,  // poster tiles: 2, 4, 9, or -1 for PosterColumns x PosterRows
    PosterColumns = 97,  // custom poster columns
    PosterRows = 98,  // custom poster rows
    PosterOverlap = 100,  // poster tiles overlap
    PosterGuideMarks = 101,  // poster cutting guide marks
    PosterCustomSize = 102,  // poster sheet orientation chosen for the best enlargement
    PosterSameOrientation = 103,  // poster sheets keep the page orientation
    PosterMarkColor = 104,  // colour of the poster guide marks (COLORREF)
    PosterOverlapWidth = 105,  // poster overlap in 0.1 mm
    JournalSetting109 = 109,  // one of the settings that keep GDI journaling of vector pages on; name chosen here
    ContinuousCopies = 113,  // copies of a continuous-paper job
    ManualDuplexPages = 116,  // pages of a manual duplex job (above 1: manual duplex runs)
    ManualDuplex = 117,  // manual duplex
    HalftoneSelect = 121,  // halftone pattern selector (the built-in pattern is used whatever it holds); name chosen here
    Brightness = 122,  // brightness of grey and monochrome output
    MirrorLandscape = 124,  // mirror the raster page on landscape pages
    MirrorPortrait = 125,  // mirror the raster page on portrait pages
    NegativeImage = 126,  // invert the raster rows
    RasterPageByte = 127,  // its low byte is kept for each raster page; name chosen here
    SolidBlackWhite = 130,  // pure black and white (contrast 255, brightness 0)
    Contrast = 132,  // contrast of grey and monochrome output
    RasterPatternScale = 139,  // enlargement of pattern brushes in the 1-bit band (0 counts as 1)
    PrintDensity = 144,  // PJL DENSITY step 0..4 (sent as 1..5); name chosen here
    MediaWeight = 145,  // media weight code of the main source (MapMedia weight codes)
    TonerSave = 151,  // toner save 0 off, 1..3 levels
    WatermarkOn = 153,  // watermark printed
    WatermarkFirstPageOnly = 154,  // watermark on the first page only
    WatermarkSelection = 155,  // number of the chosen watermark record (0 none, 100..999)
    WatermarkText = 156,  // watermark text
    WatermarkFont = 157,  // watermark face name
    WatermarkSize = 159,  // watermark text size in points
    WatermarkAngle = 160,  // watermark angle in degrees, counter-clockwise
    WatermarkColor = 161,  // watermark colour (COLORREF)
    WatermarkPosX = 162,  // watermark horizontal offset in points
    WatermarkPosY = 163,  // watermark vertical offset in points
    WatermarkItalic = 164,  // watermark italic (lfItalic)
    WatermarkWeight = 165,  // watermark weight (lfWeight)
    WatermarkCharSet = 166,  // watermark character set (lfCharSet)
    ImageShiftX = 168,  // horizontal image shift in 0.1 mm
    ImageShiftY = 169,  // vertical image shift in 0.1 mm
    AutoTraySwitch = 170,  // PJL automatic tray switch; name chosen here
    LandscapeRotate90 = 172,  // landscape turns 90 degrees (DC_ORIENTATION 90), else 270
    RasterMode = 175,  // output path: 0 vector (HP-GL/2), 1 banded raster
    FontSubstitution = 176,  // TrueType to device-font substitution table used
    DuplexFirstSide = 180,  // bit 0: the first duplex sheet starts on the back side
    BindingPosition = 181,  // binding edge code (bits 0..3) with gutter bit 0x10, as sent
    BindingPositionUi = 182,  // binding edge of the page: 0 none, 17 left, 18 top, 19 right, 20 bottom
    BindingPositionBookletUi = 183,  // booklet gutter: bit 0x10 on (control 1227 stores 0 or 16)
    BindingMargin = 184,  // gutter width in 0.1 mm, as sent
    BindingMarginUi = 185,  // gutter width of normal pages in 0.1 mm
    BindingMarginBookletUi = 186,  // booklet gutter width in 0.1 mm
    ColorMode = 187,  // 0 monochrome, 1 colour (8 grey is set by the rendering library only)
    TrueBlack = 188,  // true black mode 0..2; name chosen here
    ProfileSelectOn = 189,  // colour mode follows ColorProfile (194); name chosen here
    ColorRouteMode = 192,  // colour route 0 none, 1 colour matching, 2 custom route
    ColorMatching = 193,  // colour matching 0 none, 1 colour-data files, 2 monochrome route, 3 INI presets
    ColorProfile = 194,  // colour profile 1..3 (mode of the colour-data files)
    CcmPresetKind = 195,  // colour-matching preset section: 0 Color, 1 Gamma
    CcmPresetId = 196,  // colour-matching preset id in the INI
    ColorBrightness = 197,  // colour brightness
    ColorContrast = 198,  // colour contrast
    DriverScaleDown = 199,  // scale-downs below 100 percent done by the driver
    JobType = 201,  // 0 normal, 1 proof print, 2 secure or held job
    OutputBin = 202,  // output bin 0 upper, 1 lower, 17 optional bin, 18 finisher bin with inverter
    PrintMode = 204,  // print quality mode: id of a fixed-data set 7 record (-4 high .. -1 draft)
    ColorAdjustOn = 206,  // colour adjustment on
    JobPin = 207,  // PIN of a secure job (4 digits)
    JobName = 208,  // job name shown at the printer
    AskJobName = 210,  // job name asked at print time (dialog 10018)
    JobPinConfirmed = 211,  // dialog 10017 closed with OK
    KeepJob = 212,  // keep the job in the printer after printing
    SecureDefaultsApplied = 213,  // bit 0x8 password defaults, bit 0x10 ID-card defaults of the crypto plug-in applied
    FineScreen = 214,  // fine colour screen
    BlackGeneration = 215,  // black generation of the colour variant 0..3; name chosen here
    CollateCopies = 219,  // printer collates the copies (QTY) instead of COPIES
    ColorProcessMode = 220,  // PJL colour process type 0 none, 1 TYPE1, 2 TYPE2; name chosen here
    ImageDecimation = 221,  // image decimation threshold in percent (below 100 decimates)
    Rotate180 = 222,  // page rotated by 180 degrees
    CollateLinked = 224,  // CollateCopies follows dmCollate
    GrayAsBlack = 225,  // grey printed with the halftone of black
    ScaleByDriver = 226,  // scaling done by the driver
    JournalSetting227 = 227,  // one of the settings that keep GDI journaling of vector pages on; name chosen here
    SpoolAll = 229,  // spool-all mode of the job header
    PenWidthAdjust = 230,  // thin lines widened to 0.051 mm
    TonerReduction = 232,  // toner reduction 0..2 (2 GENERICON); name chosen here
    BlackOverprint = 234,  // black overprint: bit 0 text, bit 1 graphics
    FinishingFlags = 235,  // finishing bits: staples in 0x17F0, punch in the high word
    CoverPage = 237,  // cover sheet fed from CoverSource
    CoverSource = 238,  // paper source of the cover sheet
    CoverMediaWeight = 239,  // media weight code of the cover sheet
    TransparencyInterleave = 240,  // interleaf after each transparency
    InterleaveSource = 241,  // paper source of the interleaf
    MediaType = 242,  // media type of manual feed (0 none: manual feed without media type)
    LongEdgeFeed = 261,  // long-edge feed of papers that allow it
    PaperSizeCheck = 262,  // PJL paper size check for tray sources; name chosen here
    PaperSizeCheckManual = 263,  // PJL paper size check for manual feed; name chosen here
    FlateCompression = 264,  // PJL flate compression comment (1 on); name chosen here
    FlateLevel = 265,  // flate compression level; name chosen here
    CustomFeedSwap = 266,  // custom paper fed with the sides swapped; name chosen here
    WatermarkStyle = 268,  // watermark placement 0..6, 7 tiled
    WatermarkFrame = 269,  // watermark frame 0 none, 1 circle, 2 single, 3 double rectangle
    CmyFullDensity = 270,  // CMY 100 percent density: 0 not sent, 17 enable, 18 disable; name chosen here
    ColorRoute = 279,  // custom colour route 0, 1 (simulation), 2
    RgbProfileNumber = 280,  // PJL RGB profile number; name chosen here
    CmykSimulation = 281,  // CMYK simulation 0 off, 1 SWOP, 2 Euroscale, 3 Japan, above 3 profile n-3; name chosen here
    PrintProfileNumber = 282,  // PJL print profile number (0 none); name chosen here
    RenderingIntent = 283,  // rendering intent 0 perceptual, 1 saturation, 2 relative, 3 absolute colorimetric; name chosen here
    ColorOperation = 284,  // colour operation 0 fast, 1 normal, 2 quality; name chosen here
    BlackGenerationCustom = 285,  // black generation of the custom route (2 image2graphic2); name chosen here
    BlackPreservation = 286,  // black preservation; name chosen here
    FinishingPreset = 288,  // finishing preset 0..6 (combo 1084)
    FinishingPresetValue1 = 289,  // finishing preset staple choice 0..2 (combo 1086)
    FinishingPresetValue2 = 290,  // finishing preset punch choice 0, 2, 3 (combo 1088)
    ControllerCustom1 = 291,  // controller text CUSTOM1; name chosen here
    ControllerCustom2 = 292,  // controller text CUSTOM2; name chosen here
    DeptPassword = 293,  // controller department password; name chosen here
    ControllerCustom3 = 294,  // controller text CUSTOM3; name chosen here
    UserPaperUnit = 295,  // unit of the user-defined size: 0 millimetres, 1 inches
    ValCodeTrust = 298,  // validation code written as trust code; name chosen here
    AccountId = 299,  // account id; 0 = no job accounting
    ValCodeCustom1On = 300,  // validation-code custom line 1
    ValCodeCustom2On = 301,  // validation-code custom line 2
    ValCodeCustom3On = 302,  // validation-code custom line 3
    ValCodeAreasOn = 304,  // validation-code page areas
    AccountUserData = 305,  // encoded user code: 20 hexadecimal characters and a NUL
    AccountMode = 306,  // job accounting 1 account id only, 2 with user code (0 not set)
    ValLight = 307,  // PJL QELVALLIGHT
    ValCodeKind = 309,  // validation-code kind (1 trust or fill data); name chosen here
    AccountName = 311,  // plain user code shown in the dialogs
    JobInfoItems = 313,  // job-information items of the watermark text (bits)
    SecureMode = 318,  // 0 none (built-in PIN), 1 password through the crypto plug-in, 2 ID card
    SecureParam1 = 321,  // first parameter word of the crypto plug-in settings
    SecureParam2 = 322,  // second parameter word of the crypto plug-in settings
    AskPassword = 324,  // password asked at print time
    KeepingTime = 325,  // storage time: hours in the high word, minutes in the low word
    EncryptedPassword = 327,  // password or card data encrypted by the crypto plug-in
    EncryptedPasswordLength = 328,  // valid bytes in EncryptedPassword
    ImageProcessing = 329,  // image-processing plug-in used for colour images
    OfficeMode = 331,  // office colour mode
    PatternMagnification = 334,  // pattern brush magnification 1..4
    PageCut = 348,  // PJL page cut; name chosen here
    SuperLongPrint = 349,  // super-long print 0 disk on the fly, 1 RIP, 2 off; name chosen here
    SuperLongMode = 350,  // super-long mode 0 normal, 1 no adjust, 2 adjustable; name chosen here
    SuperLongStart = 351,  // super-long print start position; name chosen here
    SuperLongCut = 352,  // super-long cut position; name chosen here
    PageEndMargin = 353,  // white margin at the page end (continuous paper gap); name chosen here
    ContinuousLength = 360,  // continuous paper page length term; name chosen here
    PageCutEvery = 362,  // PJL page cut every n pages; name chosen here
    HelperProgram = 371,  // job-information helper program in use
    SavedSetSelection = 372,  // number of the saved setting set (4 printer defaults, 2000..2999 user sets)
    ColorModeUi = 374,  // colour choice of the page: 1 colour matching, 2 custom route, 3 simple colour, 0 no adjustment, 10 monochrome
    GraphicTrueBlack = 379,  // graphics true black off (1) in the colour variant; name chosen here
    TrueTypeOption = 381,  // dmTTOption of the rendering PDEV: 1 bitmap, 2 download, 3 substitute, 4 outline
    SavedSetApplyPaper = 382,  // applying a saved set also applies its paper settings
    TonerSaveBlackKeep = 383,  // toner save keeps black; name chosen here
    OverlayMode = 384,  // overlays 0 off, 1 on, 2 test print
    OverlaySlot1 = 385,  // overlay id in slot 1 (0 empty)
    OverlaySlot2 = 386,  // overlay id in slot 2 (0 empty); name chosen here
    OverlaySlot3 = 387,  // overlay id in slot 3 (0 empty); name chosen here
    OverlaySlot4 = 388,  // overlay id in slot 4 (0 empty); name chosen here
    OverlaySlot5 = 389,  // overlay id in slot 5 (0 empty); name chosen here
    OverlaySlot6 = 390,  // overlay id in slot 6 (0 empty); name chosen here
    OverlaySlot7 = 391,  // overlay id in slot 7 (0 empty); name chosen here
    OverlaySlot8 = 392,  // overlay id in slot 8 (0 empty)
    OverlayListSelection = 393,  // overlay selected in the slot list of dialog 10022
    ScalePercent = 394,  // scaling percent shown by the pages
    ScalingOn = 395,  // scaling on (the DM_SCALE bit follows it); name chosen here
    FineScreenUi = 396,  // UI value of FineScreen
    BlackOverprintUi = 397,  // UI value of BlackOverprint
    SpoolAllUi = 398,  // UI value of SpoolAll
    OverlayEditSelection = 399,  // overlay definition selected in dialog 10023
    FontSubstitutionSelection = 400,  // TrueType face last selected in list 1363
    UserPaperLength = 401,  // length of the user-defined size in 0.1 mm; name chosen here
    UserPaperWidth = 402,  // width of the user-defined size in 0.1 mm; name chosen here
    DefaultPaperMetric = 403,  // default paper outside Letter countries (definition default only); name chosen here
    DefaultPaperLetter = 404,  // default paper in Letter countries (definition default only); name chosen here
    TonerSaveMode = 405,  // PJL QELTONERSAVEMODE; name chosen here
    UserAuthData = 406,  // user-authentication data: u32 flag, texts at 4 (257 bytes) and 261 (67 bytes)
    WhitePageSkipSimplex = 407,  // white page skip for simplex jobs; name chosen here
    WhitePageSkipDuplex = 408,  // white page skip for duplex jobs; name chosen here
    PreviewPaneSelect = 410,  // layout preview (0) or paper-source picture (1) shown (buttons 20050, 20036); number chosen here, name chosen here
    // Device options (DataClass 1), kept in printer data as DevOpt<decimal id>.
    OptionCardReader = 0x10000,  // ID-card reader installed (ID-card secure print offered)
    OptionTrays = 0x10001,  // number of paper trays, 1 to 5
    OptionDuplexUnit = 0x10002,  // duplex unit installed
    OptionStorage = 0x10003,  // job storage installed
    OptionModelVariant = 0x10004,  // model variant word (bit 15 selects the second reference sheet)
    OptionSecurePrint = 0x10005,  // secure-print kind: 0 none, 1 password, 2 ID card
    OptionFinisher = 0x10007,  // finisher word (low byte 6: punch model); name chosen here
    InstalledOptionBit4 = 0x1000D,  // bit 4 of the installed-options value, set by the read button
    OptionValCodeLock = 0x1000E,  // validation-code controls locked to printer administrators; name chosen here
    // Custom paper record fields (DataClass 2).
    CustomPaperRecName = 0x20001,  // custom paper name
    CustomPaperRecWidth = 0x20002,  // custom paper width in 0.1 mm
    CustomPaperRecLength = 0x20003,  // custom paper length in 0.1 mm
    CustomPaperRecUnit = 0x20004,  // custom paper unit: 0 millimetres, 1 inches
    // Watermark record fields (DataClass 3).
    WatermarkRecText = 0x30001,  // watermark record text
    WatermarkRecFont = 0x30002,  // watermark record face name
    WatermarkRecSize = 0x30003,  // watermark record size in points
    WatermarkRecAngle = 0x30004,  // watermark record angle in degrees
    WatermarkRecColor = 0x30005,  // watermark record colour (COLORREF)
    WatermarkRecPosX = 0x30006,  // watermark record horizontal offset in points
    WatermarkRecPosY = 0x30007,  // watermark record vertical offset in points
    WatermarkRecItalic = 0x30008,  // watermark record italic
    WatermarkRecWeight = 0x30009,  // watermark record weight
    WatermarkRecCharSet = 0x3000A,  // watermark record character set
    WatermarkRecStyle = 0x3000B,  // watermark record placement 0..7
    WatermarkRecFrame = 0x3000C,  // watermark record frame 0..3
    // Overlay definition fields (DataClass 4).
    OverlayRecName = 0x40001,  // overlay name (never empty, no "!")
    OverlayRecForms = 0x40002,  // overlay form numbers: up to three, comma-separated
    OverlayRecPageSelection = 0x40003,  // overlay pages: 0 every, 1 first, 2 odd, 3 even, 4 range
    OverlayRecPageRange = 0x40004,  // overlay page-range text
    OverlayRecDisplay = 0x40005,  // overlay list text (selection name or range)
    // Font-substitution entry fields (DataClass 5).
    FontSubRecFace = 0x50001,  // font substitution: TrueType face name
    FontSubRecPrinterFont = 0x50002,  // font substitution: device font name or the none text
    FontSubRecValue = 0x50003,  // font substitution: resident-font index, -1 none
};

// The id ranges. Ids come from outside (definition files, DEVMODEs, stores) as INT, so the bounds are INT.
constexpr INT kFirstPublicFieldId = 1;          // public DEVMODEW fields, in DEVMODEW order
constexpr INT kLastPublicFieldId = 34;
constexpr INT kFirstFieldBitId = 35;            // dmFields bits, value 0 or 1
constexpr INT kLastFieldBitId = 64;
constexpr INT kFirstPrivateSettingId = 65;      // private document settings (DataClass 0)
constexpr INT kFirstDeviceOptionId = 0x10000;   // device options (DataClass 1)
constexpr INT kFirstRecordFieldId = 0x20000;    // user-data record fields (DataClass 2 and up)

constexpr bool IsPublicFieldId(INT id) { return id >= kFirstPublicFieldId && id <= kLastPublicFieldId; }
constexpr bool IsFieldBitId(INT id) { return id >= kFirstFieldBitId && id <= kLastFieldBitId; }

static_assert(static_cast<INT>(SettingId::DeviceName) == kFirstPublicFieldId &&
              static_cast<INT>(SettingId::PanningHeight) == kLastPublicFieldId, "public fields");
static_assert(static_cast<INT>(SettingId::FieldOrientation) == kFirstFieldBitId &&
              static_cast<INT>(SettingId::FieldPanningHeight) == kLastFieldBitId, "dmFields bits");
static_assert(static_cast<INT>(SettingId::OptionCardReader) == kFirstDeviceOptionId &&
              static_cast<INT>(SettingId::CustomPaperRecName) == kFirstRecordFieldId + 1, "device options, records");
static_assert(static_cast<UINT>(SettingId::RasterMode) == 175, "output path setting");
static_assert(static_cast<UINT>(SettingId::ColorMode) == 187, "colour mode setting");
static_assert(static_cast<UINT>(SettingId::PaperSize) == 8 && static_cast<UINT>(SettingId::Copies) == 12,
              "public fields keep their DevmodeFieldTable ids");
static_assert(static_cast<UINT>(SettingId::OptionTrays) == 0x10001, "device options start at 0x10000");

// The numeric kind by which the driver data file (FileList) names every file of the driver.
enum class FileKind : UINT {
    GenericInfo = 1,  // GenericInfo XML: database versions and the page dialog ids of both sheets
    ConstantDataSetList = 2,  // ConstantDataSetList XML: display-text and bitmap ids of setting values
    PaperSizeDefinition = 3,  // paper XML (root element "PaperSizeDefintion", spelt so)
    FunctionDefinition = 4,  // FunctionDefinition XML: settings, printer information, controls, fixed data
    DialogModule = 5,  // resource module with dialog templates and bitmaps
    StringModule = 6,  // resource module with string tables
    ErrorCheckDefinition = 8,  // ErrorCheckDefinition XML: conflict rules
    DefaultUserData = 9,  // shipped setting store of default user tables
    FontModule = 10,  // resource module with the resident-font tables
    CapabilityIni = 12,  // capability INI (section "Capability")
    UserData = 13,  // per-printer setting store of user tables
    VersionIni = 25,  // INI with section "Version"
    ImagePlugin = 33,  // image-processing plug-in DLL
    UsbOptionModule = 38,  // USB option-reader DLL
    UserIni = 39,  // per-user INI of installed options (path from GetUserFilePath)
    SavedSets = 43,  // per-printer setting store of saved setting sets
    InstallerIni = 45,  // installer INI
    DevmodeIni = 46,  // INI naming one-shot default DEVMODE files
    JobInfoProgram = 47,  // helper program of the job-information watermark
    JobInfoLibrary = 48,  // helper library of the job-information watermark
};

// Folder code of a File entry of the driver data file; the path is completed when the entry is read.
enum class FileLocation : UINT {
    DriverDirectory = 1,  // printer-driver directory followed by "\3"
    SystemDirectory = 2,  // GetSystemDirectoryW
    WindowsDirectory = 3,  // GetWindowsDirectoryW
    CommonAppData = 4,  // CSIDL_COMMON_APPDATA
    LocalAppData = 5,  // CSIDL_LOCAL_APPDATA, resolved only by GetUserFilePath
    CommonAppDataModule = 6,  // CSIDL_COMMON_APPDATA\Destination\ModuleName, both levels created
    LocalAppDataModule = 7,  // CSIDL_LOCAL_APPDATA\Destination\ModuleName, resolved only by GetUserFilePath
    RoamingAppData = 8,  // CSIDL_APPDATA, resolved only by GetUserFilePath
    PrintProcessorDirectory = 9,  // GetPrintProcessorDirectoryW
    CommonAppDataDestination = 10,  // CSIDL_COMMON_APPDATA\Destination, created
};

static_assert(static_cast<UINT>(FileKind::FunctionDefinition) == 4 && static_cast<UINT>(FileKind::CapabilityIni) == 12);
static_assert(static_cast<UINT>(FileLocation::DriverDirectory) == 1 && static_cast<UINT>(FileLocation::CommonAppDataDestination) == 10);
