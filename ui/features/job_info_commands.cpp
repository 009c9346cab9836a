// The two hooks have the slot's hook type.
#include "ui/features/job_info_commands.h"

#include <type_traits>

#include "common/database/hook_registry.h"

static_assert(std::is_same_v<decltype(&ApplicationNameDocHook), DocumentEventHook>);
static_assert(std::is_same_v<decltype(&JobInfoCommandDocHook), DocumentEventHook>);
