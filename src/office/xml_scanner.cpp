/*
 * Pulls XML tokens one at a time from a byte window. next() starts at m_p, skips comments,
 * declarations and DOCTYPEs, and returns START, END or TEXT, with the name, attribute span or text
 * kept as views into the window. Those views stay valid only until the next call. When the window
 * ends partway through a token and more input is promised, next() moves back to the token's start
 * and returns MORE, so the caller can refill() and try again. A stack of open names checks each
 * end tag. The attribute lookups parse the stored span again on each call, and they and
 * append_text() expand entities through xml_unescape_append.
 */
#include "office/xml_scanner.h"

#include <cstring>

namespace {
// Names are short: a plain loop beats a library search here.
std::string_view local(std::string_view qualified) {
    // Splits at the first colon, so "x:row" gives "row" and a name with no colon comes back whole.
    for (size_t i = 0; i < qualified.size(); ++i)
        if (qualified[i] == ':') return qualified.substr(i + 1);
    return qualified;
}

size_t find_char(std::string_view text, char c, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == c) return i;
    return std::string_view::npos;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Encodes one code point as 1 to 4 UTF-8 bytes, for example 0xE9 → 0xC3 0xA9. The caller has
// already checked the range, so the four-byte branch only sees values up to 0x10FFFF.
void append_utf8(unsigned long code, std::string& out) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}
}  // namespace

// Copies the plain runs between references and replaces each reference. On false, out may already
// hold the text before the bad reference, so callers that keep out must trim it back themselves.
bool xml_unescape_append(std::string_view raw, std::string& out) {
    size_t start = 0;
    while (true) {
        const size_t amp = raw.find('&', start);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(start));
            return true;
        }
        out.append(raw.substr(start, amp - start));
        const size_t semi = raw.find(';', amp);
        // A reference must close within 12 bytes of its '&'. A stray '&' with no ';' nearby
        // therefore fails here instead of reaching into later text.
        if (semi == std::string_view::npos || semi - amp > 12) return false;
        const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            unsigned long code = 0;
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const size_t first = hex ? 2 : 1;
            if (first >= ref.size()) return false;
            for (size_t i = first; i < ref.size(); ++i) {
                const char c = ref[i];
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return false;
                code = code * (hex ? 16 : 10) + unsigned(digit);
                // Checking after each digit keeps code from overflowing on long digit runs: it
                // never goes past 0x10FFFF*16+15.
                if (code > 0x10FFFF) return false;
            }
            // Rejects NUL and the surrogate range, because neither is an encodable code point. For
            // example, "&#x1F600;" gives 0x1F600, which is encoded as four bytes.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
            append_utf8(code, out);
        } else {
            return false;
        }
        start = semi + 1;
    }
}

XmlScanner::Token XmlScanner::next() {
    while (m_p < m_end) {
        const char* const start = m_p;
        if (*m_p != '<') {
            const char* lt = static_cast<const char*>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            // Text with no '<' after it may go on in the next window, so it is held back until the
            // window is complete. Once the window is complete, the text runs to the end.
            if (!lt && !m_complete) return more_or_fail(start, nullptr);
            const char* stop = lt ? lt : m_end;
            m_text = std::string_view(m_p, size_t(stop - m_p));
            m_cdata = false;
            m_p = stop;
            return TEXT;
        }
        const size_t left = size_t(m_end - m_p);
        // Too little to tell a comment, CDATA or declaration from a tag.
        if (left < 9 && !m_complete) return more_or_fail(start, nullptr);
        if (left >= 4 && std::memcmp(m_p, "<!--", 4) == 0) {
            const std::string_view rest(m_p + 4, left - 4);
            const size_t close = rest.find("-->");
            if (close == std::string_view::npos) return more_or_fail(start, "unterminated comment");
            m_p += 4 + close + 3;
            continue;
        }
        if (left >= 9 && std::memcmp(m_p, "<![CDATA[", 9) == 0) {
            const std::string_view rest(m_p + 9, left - 9);
            const size_t close = rest.find("]]>");
            if (close == std::string_view::npos) return more_or_fail(start, "unterminated CDATA");
            m_text = rest.substr(0, close);
            m_cdata = true;
            m_p += 9 + close + 3;
            return TEXT;
        }
        if (left >= 2 && (m_p[1] == '?' || m_p[1] == '!')) {
            // Declarations, processing instructions, DOCTYPE (with a bracketed subset).
            int depth = 0;
            const char* q = m_p + 2;
            for (; q < m_end; ++q) {
                if (*q == '[')
                    ++depth;
                else if (*q == ']')
                    --depth;
                else if (*q == '>' && depth <= 0)
                    break;
            }
            if (q >= m_end) return more_or_fail(start, "unterminated declaration");
            m_p = q + 1;
            continue;
        }
        // Quotes are skipped so that a '>' inside a value does not end the tag: <a t="x>y"> ends
        // at its last '>'.
        const char* gt = m_p + 1;
        // Find the tag's end, skipping quoted attribute values.
        while (true) {
            while (gt < m_end && *gt != '>' && *gt != '"' && *gt != '\'') ++gt;
            if (gt >= m_end || *gt == '>') break;
            const char quote = *gt++;
            while (gt < m_end && *gt != quote) ++gt;
            if (gt >= m_end) break;
            ++gt;
        }
        if (gt >= m_end) return more_or_fail(start, "unterminated tag");
        // m_p moves past the tag before its name is checked. A failure therefore leaves the
        // scanner after the bad tag, not on it.
        const char* begin = m_p + 1;
        m_p = gt + 1;
        if (*begin == '/') {
            // An end tag's name stops at the first whitespace. It must equal the innermost open
            // qualified name exactly, prefix included.
            const char* n = begin + 1;
            const char* e = n;
            while (e < gt && !is_space(*e)) ++e;
            if (e == n) return fail("empty end tag");
            const std::string_view qualified(n, size_t(e - n));
            if (m_open.empty() || m_open.back() != qualified) return fail("mismatched end tag");
            m_open.pop_back();
            m_name = local(qualified);
            return END;
        }
        const char* tag_end = gt;
        // Only a '/' right before '>' counts. In <a t="x/"> the byte there is a quote, so that tag
        // stays open.
        m_self_closing = tag_end > begin && tag_end[-1] == '/';
        if (m_self_closing) --tag_end;
        const char* e = begin;
        while (e < tag_end && !is_space(*e)) ++e;
        if (e == begin) return fail("empty tag");
        const std::string_view qualified(begin, size_t(e - begin));
        // Self-closing elements are never pushed, because no END will pop them. The name is copied
        // here since the window can move before the element closes.
        if (!m_self_closing) m_open.emplace_back(qualified);
        m_name = local(qualified);
        // The attribute span runs from the end of the name to just before the closing '/' or '>'.
        // It is parsed only when attribute() or attributes() asks.
        m_attrs = std::string_view(e, size_t(tag_end - e));
        return START;
    }
    if (!m_complete) return more_or_fail(m_p, nullptr);
    // Reaching the end of complete input with elements still open is an error, not DONE.
    if (!m_open.empty()) return fail("unclosed element");
    return DONE;
}

// Walks the span one name="value" pair at a time. A key with no '=', or a value that is not quoted
// or has no closing quote, ends the search with false. The first match wins.
bool XmlScanner::attribute(std::string_view wanted, std::string& value) const {
    std::string_view rest = m_attrs;
    while (true) {
        size_t i = 0;
        while (i < rest.size() && is_space(rest[i])) ++i;
        rest.remove_prefix(i);
        if (rest.empty()) return false;
        const size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view key = rest.substr(0, eq);
        while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
        size_t q = eq + 1;
        while (q < rest.size() && is_space(rest[q])) ++q;
        if (q >= rest.size() || (rest[q] != '"' && rest[q] != '\'')) return false;
        const char quote = rest[q];
        const size_t close = rest.find(quote, q + 1);
        if (close == std::string_view::npos) return false;
        // Keys starting with "xmlns" are namespace declarations. They are skipped even when their
        // local part matches, so xmlns:r never answers a lookup for "r".
        if (local(key) == wanted && key.substr(0, 5) != "xmlns") {
            value.clear();
            return xml_unescape_append(rest.substr(q + 1, close - q - 1), value);
        }
        rest.remove_prefix(close + 1);
    }
}

void XmlScanner::attributes(const std::string_view* names, std::string* values, bool* found,
                            int count) const {
    // The first attribute of a name counts, as in attribute(); a malformed attribute ends the
    // search for the names not seen yet.
    bool seen[8] = {};
    // Only the first eight names are looked up; the seen array is sized to match. found entries
    // past the eighth are left untouched.
    if (count > 8) count = 8;
    for (int i = 0; i < count; ++i) found[i] = false;
    int left = count;
    std::string_view rest = m_attrs;
    while (left > 0) {
        size_t i = 0;
        while (i < rest.size() && is_space(rest[i])) ++i;
        rest.remove_prefix(i);
        if (rest.empty()) return;
        const size_t eq = find_char(rest, '=', 0);
        if (eq == std::string_view::npos) return;
        std::string_view key = rest.substr(0, eq);
        while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
        size_t q = eq + 1;
        while (q < rest.size() && is_space(rest[q])) ++q;
        if (q >= rest.size() || (rest[q] != '"' && rest[q] != '\'')) return;
        const char quote = rest[q];
        const size_t close = find_char(rest, quote, q + 1);
        if (close == std::string_view::npos) return;
        const std::string_view name = local(key);
        // Each attribute fills at most one slot. It takes the first name that matches and has not
        // been seen yet.
        for (int n = 0; n < count; ++n) {
            if (seen[n] || names[n] != name || key.substr(0, 5) == "xmlns") continue;
            seen[n] = true;
            --left;
            const std::string_view raw = rest.substr(q + 1, close - q - 1);
            // Values with no '&' are copied directly, which avoids the unescape pass for most
            // attributes.
            if (find_char(raw, '&', 0) == std::string_view::npos) {
                values[n].assign(raw.data(), raw.size());
                found[n] = true;
            } else {
                values[n].clear();
                found[n] = xml_unescape_append(raw, values[n]);
            }
            break;
        }
        rest.remove_prefix(close + 1);
    }
}

void XmlScanner::append_text(std::string& out) const {
    // CDATA content is literal, so it is appended without expansion.
    if (m_cdata || m_text.find('&') == std::string_view::npos) {
        out.append(m_text);
        return;
    }
    const size_t before = out.size();
    if (!xml_unescape_append(m_text, out)) {
        // A stray "&" is kept as written rather than losing the cell.
        out.resize(before);
        out.append(m_text);
    }
}
