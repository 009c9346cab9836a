// Lookups in the user's UI language. String blocks are walked within the
// resource's size, so a damaged module cannot make us read past it.
#include "common/services/resources.h"

#include <algorithm>

#include "common/services/system_wrappers.h"
#include "common/services/trace.h"

namespace {

constexpr WORD kPrimaryChinese = 0x04;
// Set in the traditional Chinese LANGIDs 0x0404, 0x0C04 and 0x1404, clear in the simplified 0x0804
// and 0x1004.
constexpr WORD kScriptBit = 0x400;

// Returns 0, the neutral LANGID, when the module has no candidate in the user's primary language,
// so callers need a fallback for a failed lookup.
LANGID ChooseLanguage(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    ResourceLanguageChoice choice{GetUserDefaultLangID(), 0, FALSE};
    EnumResourceLanguagesW(module, type, name, PickResourceLanguage, reinterpret_cast<LONG_PTR>(&choice));
    return choice.chosen;
}

}  // namespace

// Returning FALSE ends the enumeration, which only an exact match does. Otherwise the last
// acceptable candidate wins: for wanted 0x0C07 with 0x0407 and then 0x0807 enumerated, 0x0807 is
// kept.
BOOL CALLBACK PickResourceLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR lParam)
{
    auto* choice = reinterpret_cast<ResourceLanguageChoice*>(lParam);
    if (language == choice->wanted) {
        choice->chosen = language;
        choice->exact = TRUE;
        return FALSE;
    }
    if (PRIMARYLANGID(language) != PRIMARYLANGID(choice->wanted))
        return TRUE;
    // Chinese is chosen by script: once a sublanguage is held, only one of
    // the wanted script (traditional or simplified) replaces it.
    bool heldSublanguage = choice->chosen != 0 && SUBLANGID(choice->chosen) != 0;
    // The first Chinese candidate is held whatever its script, so some Chinese text is found. For
    // wanted 0x0C04, a held 0x0804 gives way to 0x0404, but a held 0x0404 is not replaced by
    // 0x0804.
    if (PRIMARYLANGID(language) == kPrimaryChinese && heldSublanguage &&
        (language & kScriptBit) != (choice->wanted & kScriptBit))
        return TRUE;
    choice->chosen = language;
    return TRUE;
}

HRSRC FindResourceInUserLanguage(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    LANGID language = ChooseLanguage(module, name, type);
    HRSRC resource = FindResourceExW(module, type, name, language);
    // Without a language argument the system applies its own search order, which covers a choice
    // of 0.
    if (resource == nullptr)
        resource = FindResourceW(module, name, type);
    if (resource == nullptr)
        TRACE_FAILURE("resource not found");
    return resource;
}

HGLOBAL LoadResourceChecked(HMODULE module, HRSRC resource)
{
    HGLOBAL loaded = LoadResource(module, resource);
    if (loaded == nullptr)
        TRACE_FAILURE("LoadResource failed");
    return loaded;
}

LPVOID LockResourceChecked(HGLOBAL loaded)
{
    LPVOID data = LockResource(loaded);
    if (data == nullptr)
        TRACE_FAILURE("LockResource failed");
    return data;
}

// A size of 0 counts as failure; LoadStringInUserLanguage then sees no words and returns 0.
DWORD SizeofResourceChecked(HMODULE module, HRSRC resource)
{
    DWORD size = SizeofResource(module, resource);
    if (size == 0)
        TRACE_FAILURE("SizeofResource failed");
    return size;
}

// The bytes belong to the loaded module: the caller must not free them and may use them only while
// the module stays loaded.
const BYTE* LoadResourceBytes(HMODULE module, WORD id, LPCWSTR type, DWORD* size)
{
    *size = 0;
    HRSRC resource = FindResourceInUserLanguage(module, MAKEINTRESOURCEW(id), type);
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResourceChecked(module, resource);
    const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(LockResourceChecked(loaded)) : nullptr;
    if (data != nullptr)
        *size = SizeofResourceChecked(module, resource);
    return data;
}

const DLGTEMPLATE* GetDialogTemplate(HMODULE module, WORD dialogId, DWORD* size)
{
    return reinterpret_cast<const DLGTEMPLATE*>(LoadResourceBytes(module, dialogId, RT_DIALOG, size));
}

// A non-NULL result comes with a non-NULL template; on every failure both are NULL and nothing is
// left to release.
HGLOBAL LoadDialogResource(HMODULE module, WORD dialogId, const DLGTEMPLATE** lockedTemplate)
{
    *lockedTemplate = nullptr;
    HRSRC resource = FindResourceInUserLanguage(module, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResourceChecked(module, resource);
    if (loaded == nullptr)
        return nullptr;
    *lockedTemplate = static_cast<const DLGTEMPLATE*>(LockResourceChecked(loaded));
    if (*lockedTemplate == nullptr) {
        FreeResource(loaded);
        return nullptr;
    }
    return loaded;
}

// The dialog is modal, so the template is needed until the call returns and is released only then.
// A 0 can also be the dialog's own result, so it does not prove that the template was absent.
INT_PTR DialogBoxFromResource(HINSTANCE instance, HMODULE resourceModule, WORD dialogId, HWND parent,
                              DLGPROC procedure, LPARAM parameter)
{
    const DLGTEMPLATE* dialogTemplate = nullptr;
    HGLOBAL loaded = LoadDialogResource(resourceModule, dialogId, &dialogTemplate);
    if (loaded == nullptr)
        return 0;
    INT_PTR result;
    {
        // The context must be active while the dialog and its controls are created; the inner
        // block ends it before the resource is released.
        ActivationScope scope;
        result = DialogBoxIndirectParamW(instance, dialogTemplate, parent, procedure, parameter);
    }
    FreeResource(loaded);
    return result;
}

// String resources are stored in blocks of 16, each string as a length word followed by that many
// characters without a NUL. The function finds the block, steps over the earlier strings and
// copies the wanted one.
int LoadStringInUserLanguage(HMODULE module, UINT stringId, LPWSTR buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // Block numbers start at 1: string 100 lies in block 7 (100 / 16 = 6, plus 1), at index 4.
    LPCWSTR block = MAKEINTRESOURCEW((stringId >> 4) + 1);
    LANGID language = ChooseLanguage(module, block, RT_STRING);
    HRSRC resource = FindResourceExW(module, RT_STRING, block, language);
    // Only a block that is not found goes to the system's own lookup; one that is found but cannot
    // be loaded gives 0.
    if (resource == nullptr)
        return LoadStringW(module, stringId, buffer, capacity);
    HGLOBAL loaded = LoadResourceChecked(module, resource);
    auto* words = loaded != nullptr ? static_cast<const WORD*>(LockResourceChecked(loaded)) : nullptr;
    if (words == nullptr)
        return 0;
    DWORD wordCount = SizeofResourceChecked(module, resource) / sizeof(WORD);

    DWORD at = 0;
    // Each step skips the length word and its characters: a string of 5 characters at word 0 puts
    // the next one at word 6. An unused id is a single 0 word.
    for (UINT index = stringId & 15; index > 0 && at < wordCount; --index)
        at += 1u + words[at];
    if (at >= wordCount)
        return 0;
    // The stored length is cut to the words left after it, so a wrong length cannot lead the copy
    // past the resource.
    DWORD length = std::min<DWORD>(words[at], wordCount - at - 1);
    if (length == 0)
        return 0;
    // One place is kept for the NUL, which the resource does not hold: capacity 10 copies at most
    // 9 characters.
    int copied = static_cast<int>(std::min<DWORD>(length, static_cast<DWORD>(capacity - 1)));
    std::copy(words + at + 1, words + at + 1 + copied, buffer);
    buffer[copied] = 0;
    return copied;
}
