// GDI as the driver and applications call it: DEVMODEW and its constants, and
// escapes. DEVMODEW keeps the Windows layout byte for byte (220 bytes).
#pragma once
#include "windef.h"
#include "winerror.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// The public part of a device mode. The printer fields and the display fields
// share bytes 76..91, as on Windows; a driver's private block follows at dmSize.
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;          // bytes of the public part
    WORD dmDriverExtra;   // bytes of the private part that follows it
    DWORD dmFields;       // DM_* bits: which fields below are meaningful
    union {
        struct {
            short dmOrientation;
            short dmPaperSize;
            short dmPaperLength;   // tenths of a millimetre
            short dmPaperWidth;    // tenths of a millimetre
            short dmScale;         // percent
            short dmCopies;
            short dmDefaultSource;
            short dmPrintQuality;  // DMRES_* or dots per inch
        };
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
typedef DEVMODEW* PDEVMODEW;
typedef DEVMODEW* LPDEVMODEW;
typedef DEVMODEW DEVMODE;
typedef DEVMODEW* PDEVMODE;
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW is 220 bytes");
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmSize) == 68 &&
              offsetof(DEVMODEW, dmDriverExtra) == 70 && offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmCopies) == 86 &&
              offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmPosition) == 76 &&
              offsetof(DEVMODEW, dmDisplayFixedOutput) == 88);
static_assert(offsetof(DEVMODEW, dmColor) == 92 && offsetof(DEVMODEW, dmCollate) == 100 &&
              offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166 &&
              offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmNup) == 180 && offsetof(DEVMODEW, dmICMMethod) == 188 &&
              offsetof(DEVMODEW, dmMediaType) == 196 && offsetof(DEVMODEW, dmDitherType) == 200 &&
              offsetof(DEVMODEW, dmPanningHeight) == 216);

// --- dmFields bits
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_POSITION 0x00000020
#define DM_NUP 0x00000040
#define DM_DISPLAYORIENTATION 0x00000080
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_LOGPIXELS 0x00020000
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFLAGS 0x00200000
#define DM_DISPLAYFREQUENCY 0x00400000
#define DM_ICMMETHOD 0x00800000
#define DM_ICMINTENT 0x01000000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
#define DM_PANNINGWIDTH 0x08000000
#define DM_PANNINGHEIGHT 0x10000000
#define DM_DISPLAYFIXEDOUTPUT 0x20000000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2    // long-edge binding
#define DMDUP_HORIZONTAL 3  // short-edge binding

#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

#define DMNUP_SYSTEM 1
#define DMNUP_ONEUP 2

#define DMBIN_FIRST DMBIN_UPPER
#define DMBIN_UPPER 1
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMBIN_ENVELOPE 5
#define DMBIN_ENVMANUAL 6
#define DMBIN_AUTO 7
#define DMBIN_TRACTOR 8
#define DMBIN_SMALLFMT 9
#define DMBIN_LARGEFMT 10
#define DMBIN_LARGECAPACITY 11
#define DMBIN_CASSETTE 14
#define DMBIN_FORMSOURCE 15
#define DMBIN_LAST DMBIN_FORMSOURCE
#define DMBIN_USER 256  // driver-defined bins start here

#define DMMEDIA_STANDARD 1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY 3
#define DMMEDIA_USER 256

#define DMDITHER_NONE 1
#define DMDITHER_COARSE 2
#define DMDITHER_FINE 3
#define DMDITHER_LINEART 4
#define DMDITHER_ERRORDIFFUSION 5
#define DMDITHER_GRAYSCALE 10
#define DMDITHER_USER 256

#define DMICMMETHOD_NONE 1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICMMETHOD_USER 256

#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMICM_ABS_COLORIMETRIC 4
#define DMICM_USER 256

// --- dmPaperSize values
#define DMPAPER_FIRST DMPAPER_LETTER
#define DMPAPER_LETTER 1
#define DMPAPER_LETTERSMALL 2
#define DMPAPER_TABLOID 3
#define DMPAPER_LEDGER 4
#define DMPAPER_LEGAL 5
#define DMPAPER_STATEMENT 6
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A4SMALL 10
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_FOLIO 14
#define DMPAPER_QUARTO 15
#define DMPAPER_10X14 16
#define DMPAPER_11X17 17
#define DMPAPER_NOTE 18
#define DMPAPER_ENV_9 19
#define DMPAPER_ENV_10 20
#define DMPAPER_ENV_11 21
#define DMPAPER_ENV_12 22
#define DMPAPER_ENV_14 23
#define DMPAPER_CSHEET 24
#define DMPAPER_DSHEET 25
#define DMPAPER_ESHEET 26
#define DMPAPER_ENV_DL 27
#define DMPAPER_ENV_C5 28
#define DMPAPER_ENV_C3 29
#define DMPAPER_ENV_C4 30
#define DMPAPER_ENV_C6 31
#define DMPAPER_ENV_C65 32
#define DMPAPER_ENV_B4 33
#define DMPAPER_ENV_B5 34
#define DMPAPER_ENV_B6 35
#define DMPAPER_ENV_ITALY 36
#define DMPAPER_ENV_MONARCH 37
#define DMPAPER_ENV_PERSONAL 38
#define DMPAPER_FANFOLD_US 39
#define DMPAPER_FANFOLD_STD_GERMAN 40
#define DMPAPER_FANFOLD_LGL_GERMAN 41
#define DMPAPER_ISO_B4 42
#define DMPAPER_JAPANESE_POSTCARD 43
#define DMPAPER_9X11 44
#define DMPAPER_10X11 45
#define DMPAPER_15X11 46
#define DMPAPER_ENV_INVITE 47
#define DMPAPER_RESERVED_48 48
#define DMPAPER_RESERVED_49 49
#define DMPAPER_LETTER_EXTRA 50
#define DMPAPER_LEGAL_EXTRA 51
#define DMPAPER_TABLOID_EXTRA 52
#define DMPAPER_A4_EXTRA 53
#define DMPAPER_LETTER_TRANSVERSE 54
#define DMPAPER_A4_TRANSVERSE 55
#define DMPAPER_LETTER_EXTRA_TRANSVERSE 56
#define DMPAPER_A_PLUS 57
#define DMPAPER_B_PLUS 58
#define DMPAPER_LETTER_PLUS 59
#define DMPAPER_A4_PLUS 60
#define DMPAPER_A5_TRANSVERSE 61
#define DMPAPER_B5_TRANSVERSE 62
#define DMPAPER_A3_EXTRA 63
#define DMPAPER_A5_EXTRA 64
#define DMPAPER_B5_EXTRA 65
#define DMPAPER_A2 66
#define DMPAPER_A3_TRANSVERSE 67
#define DMPAPER_A3_EXTRA_TRANSVERSE 68
#define DMPAPER_DBL_JAPANESE_POSTCARD 69
#define DMPAPER_A6 70
#define DMPAPER_JENV_KAKU2 71
#define DMPAPER_JENV_KAKU3 72
#define DMPAPER_JENV_CHOU3 73
#define DMPAPER_JENV_CHOU4 74
#define DMPAPER_LETTER_ROTATED 75
#define DMPAPER_A3_ROTATED 76
#define DMPAPER_A4_ROTATED 77
#define DMPAPER_A5_ROTATED 78
#define DMPAPER_B4_JIS_ROTATED 79
#define DMPAPER_B5_JIS_ROTATED 80
#define DMPAPER_JAPANESE_POSTCARD_ROTATED 81
#define DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED 82
#define DMPAPER_A6_ROTATED 83
#define DMPAPER_JENV_KAKU2_ROTATED 84
#define DMPAPER_JENV_KAKU3_ROTATED 85
#define DMPAPER_JENV_CHOU3_ROTATED 86
#define DMPAPER_JENV_CHOU4_ROTATED 87
#define DMPAPER_B6_JIS 88
#define DMPAPER_B6_JIS_ROTATED 89
#define DMPAPER_12X11 90
#define DMPAPER_JENV_YOU4 91
#define DMPAPER_JENV_YOU4_ROTATED 92
#define DMPAPER_P16K 93
#define DMPAPER_P32K 94
#define DMPAPER_P32KBIG 95
#define DMPAPER_PENV_1 96
#define DMPAPER_PENV_2 97
#define DMPAPER_PENV_3 98
#define DMPAPER_PENV_4 99
#define DMPAPER_PENV_5 100
#define DMPAPER_PENV_6 101
#define DMPAPER_PENV_7 102
#define DMPAPER_PENV_8 103
#define DMPAPER_PENV_9 104
#define DMPAPER_PENV_10 105
#define DMPAPER_P16K_ROTATED 106
#define DMPAPER_P32K_ROTATED 107
#define DMPAPER_P32KBIG_ROTATED 108
#define DMPAPER_PENV_1_ROTATED 109
#define DMPAPER_PENV_2_ROTATED 110
#define DMPAPER_PENV_3_ROTATED 111
#define DMPAPER_PENV_4_ROTATED 112
#define DMPAPER_PENV_5_ROTATED 113
#define DMPAPER_PENV_6_ROTATED 114
#define DMPAPER_PENV_7_ROTATED 115
#define DMPAPER_PENV_8_ROTATED 116
#define DMPAPER_PENV_9_ROTATED 117
#define DMPAPER_PENV_10_ROTATED 118
#define DMPAPER_LAST DMPAPER_PENV_10_ROTATED
#define DMPAPER_USER 256  // driver-defined forms start here

// --- escapes
// What GDI calls return for a failure where 0 is a valid answer (DeviceCapabilities among them).
#define GDI_ERROR 0xFFFFFFFF

#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20

// Hands an escape to the device's driver and gives back what it returns
// (> 0 success, 0 not implemented, < 0 error). A wrong HDC gives -1 with
// ERROR_INVALID_HANDLE.
WINHOSTAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

// ---- Fonts
#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;   // tenths of a degree
    LONG lfOrientation;
    LONG lfWeight;       // FW_*
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];  // terminated within the field
};
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfItalic) == 20 && offsetof(LOGFONTW, lfFaceName) == 28,
              "LOGFONTW x64 layout");

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_STROKE_PRECIS 2
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define GB2312_CHARSET 134
#define HANGUL_CHARSET 129
#define CHINESEBIG5_CHARSET 136
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define BALTIC_CHARSET 186
#define TMPF_FIXED_PITCH 0x01  // set for a variable-pitch font, as Windows names it
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
typedef TEXTMETRICW* LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmFirstChar) == 44 &&
                  offsetof(TEXTMETRICW, tmCharSet) == 56,
              "TEXTMETRICW x64 layout");

struct NEWTEXTMETRICW {
    TEXTMETRICW tm;  // the members of TEXTMETRICW, in its order
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(NEWTEXTMETRICW) == 76 && sizeof(NEWTEXTMETRICEXW) == 100, "NEWTEXTMETRICEXW x64 layout");
#define NTM_REGULAR 0x00000040
#define NTM_BOLD 0x00000020
#define NTM_ITALIC 0x00000001

#define LF_FULLFACESIZE 64
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348 && offsetof(ENUMLOGFONTEXW, elfStyle) == 220, "ENUMLOGFONTEXW x64 layout");

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
// lpelfe is an ENUMLOGFONTEXW, lpntme a NEWTEXTMETRICEXW for every kind of font here.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* lpelfe, const TEXTMETRICW* lpntme, DWORD FontType,
                                     LPARAM lParam);

// Fonts on a printer DC. A font is a LOGFONTW until it is selected; each drawing call and
// query maps it (dc_text.cpp and host/README.md: the driver's device fonts compete with the
// TrueType faces of the Fonts folder by face, charset and pitch).
WINHOSTAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
WINHOSTAPI HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                    LPCWSTR pszFaceName);
// Each family once per charset (lfFaceName "" for every family, else that family's faces), on a
// printer DC (device fonts first) or a screen or window DC (the Fonts folder's TrueType faces);
// the callback's 0 stops the walk and is returned.
WINHOSTAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                          DWORD dwFlags);
// One font of each family for NULL, else each face of the family named; each once, in the
// charset the face is made for (a double-byte one it covers, else its first).
WINHOSTAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
WINHOSTAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
WINHOSTAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
// The face of the font the DC's selection maps to; with lpName NULL its length plus one.
WINHOSTAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
WINHOSTAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);  // CLR_INVALID on failure
WINHOSTAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);          // GDI_ERROR on failure
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
WINHOSTAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// lpDx: each character's advance in logical units; lprect: ETO_OPAQUE's box and ETO_CLIPPED's clip.
WINHOSTAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx);

// ---- Device technologies (GetDeviceCaps TECHNOLOGY, GDIINFO ulTechnology)
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// ---- GetDeviceCaps indices
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121

// RASTERCAPS (GDIINFO flRaster)
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE 0x0020
#define RC_SAVEBITMAP 0x0040
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS 0x8000

// TEXTCAPS (GDIINFO flTextCaps)
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE 0x00000002
#define TC_CP_STROKE 0x00000004
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
#define TC_SF_X_YINDEP 0x00000020
#define TC_SA_DOUBLE 0x00000040
#define TC_SA_INTEGER 0x00000080
#define TC_SA_CONTIN 0x00000100
#define TC_EA_DOUBLE 0x00000200
#define TC_IA_ABLE 0x00000400
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define TC_VA_ABLE 0x00004000
#define TC_RESERVED 0x00008000
#define TC_SCROLLBLT 0x00010000

// ---- Printer DCs
// A DC for the printer lpszDevice: GDI loads the printer's rendering library and enables its
// PDEV and surface with pdm (NULL: the printer's DEVMODE). lpszDriver and lpszOutput are ignored
// for printers. NULL on any failure (nothing stays enabled); the driver's last-error is kept.
WINHOSTAPI HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const DEVMODEW* pdm);
// Disables the surface and the PDEV and unloads the library; FALSE with ERROR_INVALID_HANDLE for a wrong DC.
WINHOSTAPI BOOL WINAPI DeleteDC(HDC hdc);
// Gives the DC a new PDEV for pdm: the new one is enabled before DrvResetPDEV(old, new), then the old
// one is disabled and the new surface enabled. Returns hdc, or NULL when the new PDEV failed (the old stays).
WINHOSTAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm);
// A value of the device's GDIINFO; 0 for an unknown index or a wrong DC.
WINHOSTAPI int WINAPI GetDeviceCaps(HDC hdc, int index);

// ---- Documents on a printer DC
#define SP_ERROR (-1)
#define DI_APPBANDING 0x00000001
#define DI_ROPS_READ_DESTINATION 0x00000002

struct DOCINFOW {
    int cbSize;             // sizeof(DOCINFOW)
    LPCWSTR lpszDocName;    // NULL: no name
    LPCWSTR lpszOutput;     // NULL: the printer's port; else a file the job goes to
    LPCWSTR lpszDatatype;   // NULL: the spooler's default
    DWORD fwType;           // DI_*
};
typedef DOCINFOW* LPDOCINFOW;
static_assert(sizeof(DOCINFOW) == 40 && offsetof(DOCINFOW, lpszDocName) == 8 && offsetof(DOCINFOW, fwType) == 32,
              "DOCINFOW x64 layout");

// Opens a spooler job on the DC's printer (StartDocPrinterW) and starts the driver's document
// (DrvStartDoc). Returns the job id (> 0), or SP_ERROR: a wrong DC (ERROR_INVALID_HANDLE), lpdi
// NULL or a document already open (ERROR_INVALID_PARAMETER), or a refusal of the spooler or the
// driver (the job is then aborted).
WINHOSTAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
// StartPagePrinter, DrvStartPage. SP_ERROR outside a document or inside a page (ERROR_INVALID_PARAMETER).
WINHOSTAPI int WINAPI StartPage(HDC hdc);
// Bands of a banding surface, DrvSendPage, EndPagePrinter. SP_ERROR outside a page; a failure
// aborts the job (the document is then over).
WINHOSTAPI int WINAPI EndPage(HDC hdc);
// DrvEndDoc(0), EndDocPrinter. An open page is ended first, as GDI does. SP_ERROR outside a document.
WINHOSTAPI int WINAPI EndDoc(HDC hdc);
// DrvEndDoc(ED_ABORTDOC), AbortPrinter. SP_ERROR outside a document.
WINHOSTAPI int WINAPI AbortDoc(HDC hdc);

// ---- Application drawing on a printer DC. Logical coordinates are device pixels from the
// printable area's corner (MM_TEXT, no world transform); each call becomes the driver's hooked
// DDI call (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath, DrvBitBlt) or the engine's.
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))
#define CLR_INVALID 0xFFFFFFFF
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// Pen styles
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brushes
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERNPT 6
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define BI_RGB 0
#define BI_BITFIELDS 3   // 16 or 32 bits: the red, green and blue masks follow the header
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2  // 45 degrees, down from left to right
#define HS_BDIAGONAL 3  // 45 degrees, up from left to right
#define HS_CROSS 4
#define HS_DIAGCROSS 5
struct LOGBRUSH {
    UINT lbStyle;      // BS_*
    COLORREF lbColor;
    ULONG_PTR lbHatch; // HS_* for BS_HATCHED
};
static_assert(sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbHatch) == 8, "LOGBRUSH x64 layout");

// Device-independent bitmaps: a header, the colour table of an indexed bitmap, the rows
// (bottom-up for a positive height) at whole-DWORD strides. A .bmp file is a file header
// followed by these.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;       // negative: the rows run from the top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression; // BI_RGB
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;     // 0: all 2^biBitCount colours of an indexed bitmap
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biClrUsed) == 32, "BITMAPINFOHEADER");
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;         // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;     // the rows, from the file's start
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10, "BITMAPFILEHEADER");

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15

// Binary raster operations (SetROP2): the pen's or brush's mix with the page.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (PatBlt): the ROP3 in bits 16..23.
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATPAINT 0x00FB0A09
// MaskBlt's pair: the foreground ROP3 where the mask is 1, the background one where it is 0.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// Stretch modes (DrvStretchBlt iMode)
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// A DC's colour adjustment, as DrvStretchBlt is handed it.
struct COLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caContrast) == 16, "COLORADJUSTMENT");
#define ILLUMINANT_DEVICE_DEFAULT 0

// Fill modes, background modes
#define ALTERNATE 1
#define WINDING 2
#define TRANSPARENT 1
#define OPAQUE 2

// Regions: CombineRgn modes and results
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// Pens and brushes. CreatePen: a width of 0 or 1 is a cosmetic one-pixel pen; a wider pen is
// geometric with round ends and joins, and draws its dash styles solid. NULL for an unknown style.
WINHOSTAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
// PS_COSMETIC (width 1, a BS_SOLID brush) or PS_GEOMETRIC (any width, BS_SOLID or BS_HATCHED);
// user styles and PS_ALTERNATE are not served (NULL, ERROR_INVALID_PARAMETER).
WINHOSTAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                    const DWORD* pstyle);
WINHOSTAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINHOSTAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
// A pattern brush of a packed DIB (header, colour table, rows), copied: 1, 4, 8 or 24 bits per
// pixel, BI_RGB, DIB_RGB_COLORS; NULL with ERROR_INVALID_PARAMETER for any other.
WINHOSTAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
// A pattern brush of a CreateBitmap bitmap; a 1-bit one draws 0 in the DC's text colour and
// 1 in the DC's background colour. NULL with ERROR_INVALID_HANDLE for anything but a bitmap.
WINHOSTAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
// A device bitmap of 1 or 24 bits per pixel, one plane (rows from the top, whole WORDs each);
// NULL with ERROR_INVALID_PARAMETER otherwise. Printer DCs do not select bitmaps.
WINHOSTAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WINHOSTAPI HGDIOBJ WINAPI GetStockObject(int i);
// Selects a pen or brush (returning the previous one) or a region (as SelectClipRgn, returning
// the region type); NULL for a wrong DC or object, HGDI_ERROR for a region that fails.
WINHOSTAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// FALSE for a wrong handle and for a pen or brush still selected into a DC; stock objects stay.
WINHOSTAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_REGION 8
#define OBJ_BITMAP 7
#define OBJ_EXTPEN 11
#define OBJ_PAL 5
// OBJ_* of a pen, brush, region, font, bitmap or palette handle; 0 for any other.
WINHOSTAPI DWORD WINAPI GetObjectType(HGDIOBJ h);
// A font's LOGFONTW, a pen's LOGPEN, a brush's LOGBRUSH, a bitmap's BITMAP (DIBSECTION for a DIB
// section given room for one), a palette's entry count (a WORD); the bytes written (for a NULL
// buffer the size needed), 0 for a wrong handle or a short buffer.
WINHOSTAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

// DC attributes; each returns the previous value (0 on failure).
WINHOSTAPI int WINAPI SetROP2(HDC hdc, int rop2);
WINHOSTAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINHOSTAPI int WINAPI SetBkMode(HDC hdc, int mode);
WINHOSTAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);  // CLR_INVALID on failure

// Lines and shapes; inside BeginPath ... EndPath they add figures to the DC's path instead.
WINHOSTAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINHOSTAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINHOSTAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);           // at least 2 points
WINHOSTAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);       // 3n + 1 points
WINHOSTAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);            // at least 2 points
WINHOSTAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// The outline passes through (left, top) and (right - 1, bottom - 1); a fill without a pen is
// one pixel smaller on the right and bottom.
WINHOSTAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINHOSTAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINHOSTAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);

// Paths: figures recorded between BeginPath and EndPath, drawn and discarded by the three calls below.
WINHOSTAPI BOOL WINAPI BeginPath(HDC hdc);
WINHOSTAPI BOOL WINAPI EndPath(HDC hdc);
WINHOSTAPI BOOL WINAPI StrokePath(HDC hdc);
WINHOSTAPI BOOL WINAPI FillPath(HDC hdc);
WINHOSTAPI BOOL WINAPI StrokeAndFillPath(HDC hdc);

// A rectangle of the selected brush (width and height may be negative); rop is a ROP3 code.
WINHOSTAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// Images. A DIB is 1, 4, 8, 16, 24 or 32 bits per pixel, BI_RGB (16 bits: 5-5-5) or BI_BITFIELDS
// (16 or 32 bits), DIB_RGB_COLORS; a bottom-up DIB's source coordinates count from its lower-left
// corner. Negative extents mirror. StretchDIBits answers the source's height in scan lines,
// SetDIBitsToDevice the lines it was given; both 0 on failure.
WINHOSTAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop);
WINHOSTAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse);
// Memory DCs: a bitmap selected into one is drawn by the engine, with every drawing call a
// printer DC takes. A new one holds a 1-by-1 monochrome bitmap; hdc may be any DC or NULL (one
// compatible with a window's DC logs its drawing for that window).
WINHOSTAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
// A DIB section: a bitmap whose bits the application reads and writes at *ppvBits, laid out as
// the DIB (hSection must be NULL).
WINHOSTAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                           HANDLE hSection, DWORD offset);
// Blits with a ROP3 (MaskBlt: MAKEROP4); hdcSrc is a memory DC, or NULL for ROPs without a source.
WINHOSTAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WINHOSTAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop);
WINHOSTAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                               int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
// msimg32: the source stretched onto the target, pixels of crTransparent left out.
WINHOSTAPI BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                      int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
// BLACKONWHITE, WHITEONBLACK, COLORONCOLOR or HALFTONE; the previous mode, 0 on failure.
WINHOSTAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINHOSTAPI int WINAPI GetStretchBltMode(HDC hdc);

// Regions in device coordinates, kept as y-x banded rectangle lists.
WINHOSTAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
// The pixels whose centres lie inside the ellipse of the box (right and bottom excluded).
WINHOSTAPI HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
// hrgnDst = hrgnSrc1 op hrgnSrc2 (RGN_COPY: hrgnSrc1); the result's type, or ERROR.
WINHOSTAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);

// Clipping. A DC without a clip region draws on the whole surface; each call returns the new
// clip's type, or ERROR (the clip unchanged).
WINHOSTAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINHOSTAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);  // a copy; NULL removes the clip
WINHOSTAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// The clip region's bounds (the whole surface without one) and its type, or ERROR.
WINHOSTAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);

// Mapping. The DCs draw in device pixels only: MM_TEXT with both origins at (0, 0) is all they
// hold, so a call asking for another mode or origin fails (ERROR_NOT_SUPPORTED); extents are
// ignored under MM_TEXT and read (1, 1).
#define MM_TEXT 1
WINHOSTAPI int WINAPI GetMapMode(HDC hdc);
WINHOSTAPI int WINAPI SetMapMode(HDC hdc, int iMode);   // the previous mode, 0 on failure
WINHOSTAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINHOSTAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINHOSTAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINHOSTAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINHOSTAPI BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt);
WINHOSTAPI BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt);
WINHOSTAPI BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsz);
WINHOSTAPI BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsz);

// --- window DCs and memory DCs (a display's: 96 dpi, true colour, no settable palette)
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmBits) == 24, "BITMAP x64 layout");
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(DIBSECTION) == 104 && offsetof(DIBSECTION, dshSection) == 88, "DIBSECTION x64 layout");
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16, "LOGPEN x64 layout");
// A bitmap of the DC's format: a window's or a colour memory DC's 32 bits per pixel, a memory
// DC holding a monochrome bitmap 1 bit; rows zeroed.
WINHOSTAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Scans start .. start + cLines of a DIB (DIB_RGB_COLORS, or DIB_PAL_COLORS through hdc's palette)
// written into the bitmap in its own format; the scans set, 0 on failure.
WINHOSTAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                                const BITMAPINFO* lpbmi, UINT ColorUse);

// Palettes. DIB_PAL_COLORS colour tables are WORD indexes into the DC's selected palette.
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;  // PC_*
};
struct LOGPALETTE {
    WORD palVersion;     // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8 && offsetof(LOGPALETTE, palPalEntry) == 4, "LOGPALETTE layout");
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
WINHOSTAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
WINHOSTAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// A true-colour DC has no palette to set: 0 entries realised.
WINHOSTAPI UINT WINAPI RealizePalette(HDC hdc);
WINHOSTAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
WINHOSTAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
// 0 on a device without a settable palette (a display here).
WINHOSTAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
// The colour the DC shows for a colour: itself on a true-colour DC, the nearest on a monochrome one.
WINHOSTAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

// Regions filled, framed and tested. FillRgn uses the brush with PATCOPY, PaintRgn the selected
// brush with the DC's ROP2; FrameRgn draws a border w wide and h high inside the region.
WINHOSTAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
WINHOSTAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WINHOSTAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WINHOSTAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
WINHOSTAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINHOSTAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
WINHOSTAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);

// Character placement: the glyph indices (lpGlyphs) and advances (lpDx) of the string in the
// selected font; no GCP_* flags are served beyond the plain layout. The string's extent
// (width in the low word, height in the high word), 0 on failure.
struct GCP_RESULTSW {
    DWORD lStructSize;
    LPWSTR lpOutString;
    UINT* lpOrder;
    int* lpDx;
    int* lpCaretPos;
    LPSTR lpClass;
    LPWSTR lpGlyphs;
    UINT nGlyphs;
    int nMaxFit;
};
static_assert(sizeof(GCP_RESULTSW) == 64 && offsetof(GCP_RESULTSW, lpGlyphs) == 48 &&
                  offsetof(GCP_RESULTSW, nMaxFit) == 60, "GCP_RESULTSW x64 layout");
WINHOSTAPI DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int nMexExtent,
                                               GCP_RESULTSW* lpResults, DWORD dwFlags);
