// Feeds a content handler the callbacks a SAX reader would make, so that a
// reader's rules (split text, long values, deep nesting) can be driven exactly.
#pragma once
#include <msxml6.h>

#include <string>
#include <utility>
#include <vector>

// Plays the reader's side of SAX for a content handler: each start call wraps name and value pairs
// in a stack-built attribute list, and the leaf helper chains start, text and end to deliver a
// whole element. The list is gone once startElement returns, so a handler must copy what it wants
// to keep. The start and end helpers return the handler's HRESULT, while the text and leaf helpers
// drop it.
class FakeAttributes : public ISAXAttributes {
public:
    explicit FakeAttributes(std::vector<std::pair<std::u16string, std::u16string>> attributes)
        : attributes_(std::move(attributes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant because the object lives on its creator's stack; Release must not
    // delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE getLength(int* length) override
    {
        *length = static_cast<int>(attributes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getURI(int, const WCHAR** uri, int* chars) override
    {
        *uri = u"";
        *chars = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getLocalName(int index, const WCHAR** name, int* chars) override
    {
        return Get(index, true, name, chars);
    }
    HRESULT STDMETHODCALLTYPE getQName(int index, const WCHAR** name, int* chars) override
    {
        // The same string serves as local and qualified name, so a prefix in it would show up in
        // both.
        return Get(index, true, name, chars);
    }
    HRESULT STDMETHODCALLTYPE getValue(int index, const WCHAR** value, int* chars) override
    {
        return Get(index, false, value, chars);
    }
    // Lookup by name fails for every name; a handler has to walk the indexes up to getLength.
    HRESULT STDMETHODCALLTYPE getValueFromQName(const WCHAR*, int, const WCHAR**, int*) override { return E_FAIL; }

private:
    HRESULT Get(int index, bool name, const WCHAR** text, int* chars)
    {
        // A bad index is refused before either output is written.
        if (index < 0 || index >= static_cast<int>(attributes_.size()))
            return E_INVALIDARG;
        // Hands out a pointer into the stored string with its length, which the handler must use
        // instead of looking for a terminator.
        const std::u16string& s = name ? attributes_[index].first : attributes_[index].second;
        *text = s.data();
        *chars = static_cast<int>(s.size());
        return S_OK;
    }
    std::vector<std::pair<std::u16string, std::u16string>> attributes_;
};

// A number as element or attribute text.
inline std::u16string Number(long long value)
{
    std::string narrow = std::to_string(value);
    // Digits and a minus sign are ASCII, so widening char by char gives the right UTF-16.
    return std::u16string(narrow.begin(), narrow.end());
}

// One element start, with its attributes.
inline HRESULT Start(ISAXContentHandler& handler, const std::u16string& name,
                     std::vector<std::pair<std::u16string, std::u16string>> attributes = {})
{
    FakeAttributes list(std::move(attributes));
    return handler.startElement(u"", 0, name.data(), static_cast<int>(name.size()), name.data(),
                                static_cast<int>(name.size()), &list);
}

inline HRESULT End(ISAXContentHandler& handler, const std::u16string& name)
{
    return handler.endElement(u"", 0, name.data(), static_cast<int>(name.size()), name.data(),
                              static_cast<int>(name.size()));
}

// Text delivered in pieces of `piece` characters (0: in one piece).
inline void Text(ISAXContentHandler& handler, const std::u16string& text, size_t piece = 0)
{
    // The step must not be zero or the loop would not advance. Empty text gets a step of 1 and
    // then makes no characters call at all.
    if (piece == 0)
        piece = text.size() > 0 ? text.size() : 1;
    // The last piece is cut to what remains: "abcde" in pieces of 2 arrives as "ab", "cd", "e".
    for (size_t at = 0; at < text.size(); at += piece)
        handler.characters(text.data() + at, static_cast<int>(std::min(piece, text.size() - at)));
}

// <name attributes>text</name>
inline void Leaf(ISAXContentHandler& handler, const std::u16string& name, const std::u16string& text,
                 std::vector<std::pair<std::u16string, std::u16string>> attributes = {}, size_t piece = 0)
{
    Start(handler, name, std::move(attributes));
    Text(handler, text, piece);
    End(handler, name);
}
