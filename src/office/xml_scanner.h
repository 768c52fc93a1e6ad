#pragma once
// A small pull parser for the large parts of a package (worksheets, shared strings), where a
// DOM would cost several times the part's size. It reads elements, attributes and text; it
// expands the five predefined entities and character references and nothing else (a DOCTYPE is
// skipped, so no entity can grow the text).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class XmlScanner {
public:
    enum Token { START, END, TEXT, DONE, ERROR, MORE };

    XmlScanner(const char* data, size_t size) : m_p(data), m_end(data + size) {}
    // A scanner over a window of a longer text: the first `size` bytes are there, and more may
    // follow. next() gives MORE (and stays where it was) until refill() makes its token whole,
    // so the tokens are exactly those of scanning the whole text at once.
    XmlScanner(const char* data, size_t size, bool complete) : XmlScanner(data, size) {
        m_complete = complete;
    }
    // The window moved: the bytes not scanned yet (what rest() gave) now start at `data`, with
    // more after them, `size` in all; `complete` once the text's end is there.
    void refill(const char* data, size_t size, bool complete) {
        m_p = data;
        m_end = data + size;
        m_complete = complete;
    }

    Token next();
    // The bytes not scanned yet (those in the window). A caller that reads a whole element
    // from them itself, start tag to end tag, moves on past it with skip().
    std::string_view rest() const { return std::string_view(m_p, size_t(m_end - m_p)); }
    void skip(size_t bytes) { m_p += bytes; }
    // Element name without its namespace prefix (START and END); valid until the next call.
    std::string_view name() const { return m_name; }
    // START only: true for <x/> (no END token follows).
    bool self_closing() const { return m_self_closing; }
    // START only: an attribute's value with entities expanded, looked up by local name.
    bool attribute(std::string_view local_name, std::string& value) const;
    // START only: several attributes in one pass over the tag; found[i] and values[i] are what
    // attribute(names[i], values[i]) gives.
    void attributes(const std::string_view* names, std::string* values, bool* found,
                    int count) const;
    // TEXT only: appends the text (entities expanded) to out.
    void append_text(std::string& out) const;
    const char* error() const { return m_error; }

private:
    Token fail(const char* message) {
        m_error = message;
        return ERROR;
    }

    // Where a token cannot be finished yet: wait for more, or fail when no more will come.
    Token more_or_fail(const char* token_start, const char* message) {
        if (m_complete) return fail(message);
        m_p = token_start;
        return MORE;
    }

    const char* m_p;
    const char* m_end;
    bool m_complete = true;
    std::string_view m_name;
    std::string_view m_attrs;
    std::string_view m_text;
    bool m_cdata = false;
    bool m_self_closing = false;
    const char* m_error = nullptr;
    // Qualified names of the open elements, copied: the window moves under them.
    std::vector<std::string> m_open;
};

// Expands entities of raw XML text into out; false on a malformed reference.
bool xml_unescape_append(std::string_view raw, std::string& out);
