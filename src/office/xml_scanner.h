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
    enum Token { START, END, TEXT, DONE, ERROR };

    XmlScanner(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    Token next();
    // Element name without its namespace prefix (START and END).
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

    const char* m_p;
    const char* m_end;
    std::string_view m_name;
    std::string_view m_attrs;
    std::string_view m_text;
    bool m_cdata = false;
    bool m_self_closing = false;
    const char* m_error = nullptr;
    std::vector<std::string_view> m_open;  // qualified names of the open elements
};

// Expands entities of raw XML text into out; false on a malformed reference.
bool xml_unescape_append(std::string_view raw, std::string& out);
