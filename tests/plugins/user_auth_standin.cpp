// A stand-in of the user-authentication plug-in. The driver only asks whether its file is
// there and never loads it; a load would show in the host's module requests and here.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_loads = 0;
[[maybe_unused]] const bool g_loaded = [] { return ++g_loads > 0; }();
}  // namespace

STANDIN_EXPORT int UserAuthStandInLoads()
{
    return g_loads;
}
