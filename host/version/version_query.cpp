// VerQueryValueW: walks a version block's tree by backslash-separated keys. The block carries
// no size but its root wLength, so every node is read only inside its parent's wLength.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace {

constexpr size_t kHeaderBytes = 6;   // wLength, wValueLength, wType
constexpr WORD kTextType = 1;        // wValueLength counts WCHARs; else bytes
constexpr char16_t kRootKey[] = u"VS_VERSION_INFO";
constexpr WCHAR kEmptyText[] = u"";

struct Node {
    size_t end;            // offset past the node
    std::u16string key;
    WORD type;
    WORD valueLength;      // as stored
    size_t valueStart;
    size_t valueBytes;
    size_t childrenStart;
};

WORD WordAt(const BYTE* block, size_t offset)
{
    WORD value;
    memcpy(&value, block + offset, sizeof(value));
    return value;
}

size_t AlignToDword(size_t offset)
{
    return (offset + 3) & ~static_cast<size_t>(3);
}

// The node at `start`, which must lie inside [start, limit); false when it is not sound.
bool ReadNode(const BYTE* block, size_t start, size_t limit, Node* node)
{
    if (limit < start || limit - start < kHeaderBytes)
        return false;
    WORD length = WordAt(block, start);
    if (length < kHeaderBytes || length > limit - start)
        return false;
    node->end = start + length;
    node->valueLength = WordAt(block, start + 2);
    node->type = WordAt(block, start + 4);
    node->key.clear();
    size_t at = start + kHeaderBytes;
    for (;; at += sizeof(WCHAR)) {
        if (node->end - at < sizeof(WCHAR))
            return false;   // an unterminated key
        WORD c = WordAt(block, at);
        if (c == 0)
            break;
        node->key.push_back(static_cast<char16_t>(c));
    }
    node->valueStart = std::min(AlignToDword(at + sizeof(WCHAR)), node->end);
    node->valueBytes = node->type == kTextType ? node->valueLength * sizeof(WCHAR) : node->valueLength;
    if (node->valueBytes > node->end - node->valueStart)
        return false;
    node->childrenStart = std::min(AlignToDword(node->valueStart + node->valueBytes), node->end);
    return true;
}

// The child of `parent` whose key is `key` (ignoring case).
bool FindChild(const BYTE* block, const Node& parent, std::u16string_view key, Node* child)
{
    for (size_t at = parent.childrenStart; at < parent.end;) {
        if (!ReadNode(block, at, parent.end, child))
            return false;
        if (host::internal::EqualNoCase(child->key, key))
            return true;
        at = AlignToDword(child->end);
    }
    return false;
}

// A text value is handed out only with its NUL inside the value.
bool TextIsTerminated(const BYTE* block, const Node& node)
{
    for (size_t i = 0; i < node.valueLength; ++i)
        if (WordAt(block, node.valueStart + i * sizeof(WCHAR)) == 0)
            return true;
    return false;
}

}  // namespace

WINHOSTAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen)
{
    HOST_FAULT_SITE("VerQueryValueW");
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* block = static_cast<const BYTE*>(pBlock);
    Node node;
    if (!ReadNode(block, 0, WordAt(block, 0), &node) || !host::internal::EqualNoCase(node.key, kRootKey)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::u16string_view path(lpSubBlock);
    while (!path.empty()) {
        size_t separator = path.find(u'\\');
        std::u16string_view key = path.substr(0, separator);
        path = separator == std::u16string_view::npos ? std::u16string_view() : path.substr(separator + 1);
        if (key.empty())
            continue;
        Node child;
        if (!FindChild(block, node, key, &child)) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = child;
    }
    if (node.valueBytes == 0 && node.type != kTextType) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);   // the root or a Var without a value
        return FALSE;
    }
    if (node.type == kTextType) {
        // Documented: a name without a value gives TRUE with a length of zero.
        if (node.valueLength == 0) {
            *lplpBuffer = const_cast<WCHAR*>(kEmptyText);
        } else if (TextIsTerminated(block, node)) {
            *lplpBuffer = const_cast<BYTE*>(block + node.valueStart);
        } else {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
    } else {
        *lplpBuffer = const_cast<BYTE*>(block + node.valueStart);
    }
    if (puLen != nullptr)
        *puLen = node.type == kTextType ? node.valueLength : static_cast<UINT>(node.valueBytes);
    return TRUE;
}
