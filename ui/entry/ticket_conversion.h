// The readers of a ticket that both the DEVMODE conversion and the capabilities build use.
#pragma once
#include <windows.h>

class DevmodeHolder;
class PrintSchemaDocument;
class PrintTicketProvider;

// The paper (and its width and length) of the ticket's PageMediaSize; S_OK always, the holder
// changed only where the ticket says something usable.
HRESULT ReadPageMediaSize(PrintTicketProvider* provider, PrintSchemaDocument* document, DevmodeHolder* holder);
// Landscape gives orientation 2, any other option 1; nothing without the feature.
HRESULT ReadPageOrientation(PrintTicketProvider* provider, PrintSchemaDocument* document, DevmodeHolder* holder);
