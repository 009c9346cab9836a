// Failure traces of the settings core. Software tracing is not part of the
// behaviour; on this host the traces compile to nothing.
#pragma once

#define TRACE_FAILURE(message) ((void)sizeof(message))
#define TRACE_INFO(message) ((void)sizeof(message))
