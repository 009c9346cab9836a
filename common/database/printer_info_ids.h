// Printer informations shared by both driver libraries: the id of every SupportData in the
// FunctionDefinition file, which describes the model. A flag is "on" when its entry is one
// non-zero Int; the values a model gives them come with its definition files.
#pragma once
#include <windows.h>

enum class PrinterInfoId : UINT {
    PrintModeShift = 1,  // the quality list is shifted by one mode (PrintMode texts, conflict action 33)
    DeviceFontsRequired = 2,  // the vector PDEV fails without the device-font table
    ModelFlag3 = 3,  // a model flag the PDEV keeps; nothing reads it yet
    ModelVariant = 4,  // model variant: image shift, the second reference sheet and margin record
    AreaTurnOrientation = 9,  // with bit 1 of the paper's area flags, the sheet's PCL orientation turns; name chosen here
    DuplexStandard = 12,  // a duplex unit is standard (without the duplex device option)
    WidePaperFeed = 23,  // envelopes and long papers are fed turned: their page codes, sizes and trays
    ControllerVariant = 24,  // driven through an outside print controller: its header lines, HP-GL/2 text only
    ValidationCode = 25,  // validation-code printer
    JobStorageStandard = 30,  // job storage without the storage device option
    PixelRowPackBits = 31,  // 16- to 32-bit images: PackBits over 3-byte pixels (ESC/b5M)
    TrayBits = 36,  // tray bits of the INTRAY size lines (one Int or a list); 32768: the effective source
    // Render algorithms (ESC*t#J) of the PCL palettes 0, 2, 3, 4, 1, 5 and 6.
    RenderAlgorithmPalette0 = 37,
    RenderAlgorithmPalette2 = 38,
    RenderAlgorithmPalette3 = 39,
    RenderAlgorithmPalette4 = 40,
    RenderAlgorithmPalette1 = 41,
    RenderAlgorithmPalette5 = 42,
    RenderAlgorithmPalette6 = 43,
    PaperDpi = 44,  // dots per inch of the paper table
    NoFamilyEquivalents = 47,  // device fonts are not offered as equivalents of a family; name chosen here
    EngineVariant = 48,  // engine and finisher variant 1..8 (feed orientation, booklet finisher); others: ECONOMODE
    WidthAboveLength = 21,  // a paper may be wider than long (custom and user-defined sizes); name chosen here
    ContinuousGapDivisor = 55,  // divisor of the continuous-paper gap
    MediaSourceMap = 57,  // MEDIASRC lines of the job header: 0 all trays, 1 trays 1, 3, 5, 6 and 7, others none
    BlackGenerationDefault = 58,  // black generation without colour adjustment: 0 AUTO .. 3
    TextBlackGeneration = 59,  // the model takes separate text black generation and true black lines
    CustomPaperLimit = 61,  // most custom papers a printer keeps; name chosen here
    OverlayLimit = 62,  // most overlay definitions a printer keeps
    OverlaySlotCount = 63,  // overlay slots in use, at most 8
    StampMarginX = 65,  // least distance of a page stamp from the left and right paper edges, 1/300 inch
    StampMarginY = 66,  // least distance of a page stamp from the top and bottom paper edges, 1/300 inch
    SavedSetLimit = 67,  // most saved setting sets a user may keep
    // File kinds of the colour-data files, an NT and an NV block per colour profile mode.
    ColorDataNt0 = 68,
    ColorDataNv0 = 69,
    ColorDataNt1 = 70,
    ColorDataNv1 = 71,
    ColorDataNt3 = 72,
    ColorDataNv3 = 73,
    ColorDataNt4 = 74,
    ColorDataNv4 = 75,
    ColorDataNt5 = 76,
    ColorDataNv5 = 77,
    ColorDataNt2 = 78,
    ColorDataNv2 = 79,
    DriverScaling = 80,  // the driver scales the page by ScalePercent when ScaleByDriver is on
    NetExtKeyName = 81,  // the network-extension plug-in's own INI key, which the option list leaves out
    CryptoDialogStyle = 82,  // non-zero: the crypto plug-in's dialog flags 0, else 4
    RefreshControlId = 83,  // control refreshed after every change (low 16 bits)
    EjectClosesPolygon = 84,  // an empty polygon (PM0;PM2) goes before every form feed; name chosen here
};
