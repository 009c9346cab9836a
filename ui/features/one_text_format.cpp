/*
 * Copies a format into a bounded buffer and puts one text in its place; a Writer drops what
 * exceeds the capacity, and the terminator goes in last.
 */
#include "ui/features/one_text_format.h"

namespace {

struct Writer {
    WCHAR* out;
    int capacity;
    int length = 0;
    void Put(WCHAR c)
    {
        // One place stays free for the terminator: a capacity of 4 takes 3 characters, a capacity
        // of 1 none.
        if (length < capacity - 1)
            out[length++] = c;
    }
    void Put(LPCWSTR s)
    {
        for (; s != nullptr && *s != 0; ++s)
            Put(*s);
    }
};

}  // namespace

void FormatOneText(WCHAR* out, int capacity, LPCWSTR format, LPCWSTR text)
{
    if (out == nullptr || capacity <= 0)
        return;
    Writer writer{out, capacity};
    bool used = false;
    for (const WCHAR* p = format; p != nullptr && *p != 0; ++p) {
        if (*p != u'%') {
            writer.Put(*p);
            continue;
        }
        if (p[1] == u'%') {
            writer.Put(u'%');
            ++p;
        } else if (!used && p[1] == u's') {
            writer.Put(text);
            used = true;
            ++p;
        } else if (!used && p[1] == u'l' && p[2] == u's') {
            writer.Put(text);
            used = true;
            p += 2;
        } else {
            // Only the percent sign is written here; the loop then copies what follows, so a
            // second "%s" stays "%s".
            writer.Put(u'%');
        }
    }
    out[writer.length] = 0;
}
