// WideString members and the path helpers; ASan watches the rule that every
// helper consumes its arguments.
#include <gtest/gtest.h>

#include <string>

#include "common/services/wide_string.h"
#include "host/testing.h"

namespace {

// Builds string values from literals, runs one member or path helper on them and compares the text
// that comes back. Values are released by hand, through Free or by handing them to a function that
// takes them over, so each test has to use a value up once. Tables cover the edge lengths, counts
// and path shapes.
WideString Make(const char16_t* text)
{
    WideString value{};
    value.Assign(text);
    return value;
}

// Takes the text out and frees the value.
std::u16string Take(WideString value)
{
    // A value without a buffer becomes <null>, which keeps it apart from an empty text.
    std::u16string text = value.buffer != nullptr ? std::u16string(value.buffer, value.length) : u"<null>";
    value.Free();
    return text;
}

}  // namespace

TEST(WideString, AssignCapacities)
{
    struct Case { size_t length; INT capacity; INT resultLength; };
    // The capacity is the length plus the terminator, but at least 16: 15 characters fit in 16 and
    // 16 need 17. The limit is 60000 characters; at 60001 the text becomes empty while the
    // capacity stays 60001.
    const Case cases[] = {{0, 16, 0}, {15, 16, 15}, {16, 17, 16}, {60000, 60001, 60000}, {60001, 60001, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::u16string text(c.length, u'a');
        WideString value = Make(text.c_str());
        EXPECT_EQ(c.capacity, value.capacity);
        EXPECT_EQ(c.resultLength, value.length);
        EXPECT_EQ(0, value.buffer[value.length]);
        value.Free();
        EXPECT_EQ(nullptr, value.buffer);
    }
}

TEST(WideString, MembersOnAValueWithoutBuffer)
{
    WideString value{};
    // Reading from an empty value gives 0 and also creates the minimum buffer, as the capacity of
    // 16 shows.
    EXPECT_EQ(0, value.CharAt(0));
    EXPECT_EQ(16, value.capacity);
    value.Free();
    // Truncate runs after Free has removed the buffer, yet the value reads as empty and not as
    // <null>, so a buffer exists again.
    value.Truncate(0);
    EXPECT_EQ(u"", Take(value));
}

TEST(WideString, DropLeadingAndTruncate)
{
    struct Case { const char16_t* text; INT count; const char16_t* result; };
    // A count above the length empties the text, while zero and negative counts leave it
    // unchanged.
    const Case cases[] = {{u"\\abc", 1, u"abc"}, {u"x", 1, u""}, {u"abc", 10, u""}, {u"abc", 0, u"abc"},
                          {u"abc", -2, u"abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.result, c.result + std::char_traits<char16_t>::length(c.result)));
        WideString value = Make(c.text);
        value.DropLeading(c.count);
        // Dropping characters must not take the capacity below the minimum of 16.
        EXPECT_GE(value.capacity, 16);
        EXPECT_EQ(c.result, Take(value));
    }
    WideString value = Make(u"abc");
    value.Truncate(5);
    value.Truncate(-1);
    EXPECT_EQ(3, value.length);
    value.Truncate(1);
    EXPECT_EQ(u"a", Take(value));
}

TEST(WideString, FindLastOfCharAtAppendConcat)
{
    WideString path = Make(u"a\\b.c");
    // The argument is a set of characters, not a substring: the dot at index 3 lies behind the
    // backslash at index 1. The set is consumed by the call, so the test does not free it.
    EXPECT_EQ(3, path.FindLastOf(Make(u"\\.")));
    EXPECT_EQ(-1, path.FindLastOf(Make(u"z")));
    EXPECT_EQ(u'b', path.CharAt(2));
    // Index 5 equals the length, so it lies just past the last character; it and a negative index
    // both read as 0.
    EXPECT_EQ(0, path.CharAt(5));
    EXPECT_EQ(0, path.CharAt(-1));

    WideString name = Make(u"\\file.ini");
    WideString joined{};
    // The middle argument receives the result. Both inputs stay usable, since path is appended to
    // and name is read afterwards.
    WideString::Concat(path, joined, name);
    EXPECT_EQ(u"a\\b.c\\file.ini", Take(joined));
    path.Append(name);
    EXPECT_EQ(14, path.length);
    EXPECT_EQ(u"a\\b.c\\file.ini", Take(path));
    EXPECT_EQ(u"\\file.ini", Take(name));
}

TEST(WideString, AssignAnsiUsesTheAnsiCodePage)
{
    host::SetAnsiCodePage(1252);
    WideString value{};
    // In code page 1252 the byte E9 is an accented e and 80 is the euro sign, whose code point
    // differs from its byte. Plain widening of bytes would therefore fail here.
    value.AssignAnsi("caf\xE9 \x80");
    EXPECT_EQ(u"caf\u00E9 \u20AC", Take(value));
    value.AssignAnsi("");
    EXPECT_EQ(16, value.capacity);
    EXPECT_EQ(u"", Take(value));
}

TEST(PathHelpers, Table)
{
    enum Helper { Extension, Backslash, RemoveName, NamePart, FolderPart };
    struct Case { Helper helper; const char16_t* path; const char16_t* result; };
    // A dot before the last backslash belongs to a folder, so a.d\b gains an extension instead of
    // losing one. Removing a name keeps the backslash of a drive root, and FolderPart adds a
    // backslash to a bare name but leaves an empty path empty.
    const Case cases[] = {
        {Extension, u"a\\b.txt", u"a\\b.ini"},
        {Extension, u"a.d\\b", u"a.d\\b.ini"},
        {Extension, u"name", u"name.ini"},
        {Backslash, u"C:\\dir", u"C:\\dir\\"},
        {Backslash, u"C:\\dir\\", u"C:\\dir\\"},
        {Backslash, u"", u"\\"},
        {RemoveName, u"C:\\dir\\file", u"C:\\dir"},
        {RemoveName, u"C:\\file", u"C:\\"},
        {RemoveName, u"file", u"file"},
        {NamePart, u"C:\\dir\\file.ini", u"file.ini"},
        {NamePart, u"\\x", u"x"},
        {NamePart, u"plain", u"plain"},
        {FolderPart, u"C:\\dir\\file", u"C:\\dir\\"},
        {FolderPart, u"file", u"file\\"},
        {FolderPart, u"C:\\dir\\", u"C:\\dir\\"},
        {FolderPart, u"", u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        WideString path = Make(c.path);
        WideString result{};
        // The helpers take over the path and the extension passed to them, so only the result is
        // released below.
        switch (c.helper) {
        case Extension: result = ReplaceExtension(path, Make(u".ini")); break;
        case Backslash: result = AppendBackslash(path); break;
        case RemoveName: result = RemoveFileName(path); break;
        case NamePart: result = GetFileNamePart(path); break;
        case FolderPart: result = GetFolderPart(path); break;
        }
        EXPECT_EQ(c.result, Take(result));
    }
}
