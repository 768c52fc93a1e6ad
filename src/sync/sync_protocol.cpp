/*
 * Implements the protocol helpers: the stored sync secret and its HMAC token, the table whitelists
 * drawn from MODULES, and byte-level parsers for query strings, multipart bodies, base64 and
 * static file paths. The secret is read from sys_config and created on first use through an upsert
 * that keeps any non-blank value already stored, so get_sync_token signs the secret that
 * get_sync_secret reads back. parse_multipart_layout leaves part contents as views into the
 * caller's body, so that body must outlive the parts, their bytes() and any UploadPick made from
 * them.
 */
#include "sync/sync_protocol.h"

#include "core/paths.h"
#include "core/config_store.h"
#include "core/console.h"
#include "core/database.h"
#include "core/module_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// The token uses this literal without its terminating NUL; the static_assert keeps the header's
// length constant equal to the literal, so sync_token_for signs exactly these bytes.
const char SYNC_TOKEN_MESSAGE[] = "helintong-sync-v1";
static_assert(sizeof(SYNC_TOKEN_MESSAGE) - 1 == SYNC_TOKEN_MESSAGE_LENGTH,
              "the token message is 17 bytes for every peer");

namespace {
// Row key in sys_config that holds the secret; the read and the upsert both use it.
const QString SECRET_KEY = QStringLiteral("sync_secret");
// No 0/O, 1/I/L: the secret is read off a screen and typed into a phone.
const char SECRET_ALPHABET[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// With the 31-letter alphabet above, ten letters give 31^10, about 8.2×10^14, possible secrets.
constexpr int SECRET_LENGTH = 10;
// Cap on one part's header block, measured from its first header line to the current line end; a
// larger block stops the parse.
constexpr size_t MAX_PART_HEADER_BYTES = 16 * 1024;

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A trailing carriage return is stripped too, because header lines split on '\n' may still carry
// it.
std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parameters of a header value such as `form-data; name="a"; filename="b.jpg"`.
std::vector<std::pair<std::string, std::string>> header_params(const std::string& value,
                                                               std::string* first) {
    // For form-data; name="a"; filename="b.jpg" the first token becomes form-data and the pairs
    // are (name, a) and (filename, b.jpg). Keys and the first token are trimmed and lower-cased;
    // values keep their case.
    std::vector<std::pair<std::string, std::string>> params;
    size_t pos = value.find(';');
    if (first) *first = lower(trim(value.substr(0, pos)));
    while (pos != std::string::npos && pos < value.size()) {
        ++pos;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
        const size_t eq = value.find('=', pos);
        const size_t semi = value.find(';', pos);
        // A segment with no '=' before the next ';' is skipped; when neither is left, pos becomes
        // npos and the loop ends.
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            pos = semi;
            continue;
        }
        const std::string key = lower(trim(value.substr(pos, eq - pos)));
        size_t v = eq + 1;
        while (v < value.size() && (value[v] == ' ' || value[v] == '\t')) ++v;
        std::string param;
        if (v < value.size() && value[v] == '"') {
            ++v;
            // A quoted value runs to the closing quote or, when there is none, to the end of the
            // text; a backslash makes the next character literal, so an escaped quote stays in the
            // value.
            while (v < value.size() && value[v] != '"') {
                if (value[v] == '\\' && v + 1 < value.size()) ++v;
                param += value[v++];
            }
            pos = value.find(';', v);
        } else {
            // An unquoted value stops at the first ';', blank or tab; anything after a blank up to
            // the next ';' is dropped.
            size_t end = v;
            while (end < value.size() && value[end] != ';' && value[end] != ' ' &&
                   value[end] != '\t')
                ++end;
            param = value.substr(v, end - v);
            pos = value.find(';', end);
        }
        params.emplace_back(key, param);
    }
    return params;
}

// A =XY hex pair becomes one byte (=41 gives A), =CRLF and =LF soft line breaks vanish, and an '='
// not followed by two hex digits is kept as is.
std::string decode_quoted_printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;  // soft line break
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1;
        } else if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

// Each attempt draws one random byte; a CryptoError thrown while drawing is logged and turns into
// an empty result, which get_sync_secret treats as failure.
QString generate_sync_secret() {
    constexpr int alphabet = int(sizeof(SECRET_ALPHABET) - 1);
    QString secret;
    try {
        while (secret.size() < SECRET_LENGTH) {
            // 256 % 31 is 8, so bytes 248 to 255 are rejected and the remaining 248 values map
            // onto the 31 letters exactly 8 times each.
            const unsigned char byte = static_cast<unsigned char>(random_bytes(1).at(0));
            // Rejection sampling keeps every letter equally likely.
            if (byte >= 256 - 256 % alphabet) continue;
            secret += QLatin1Char(SECRET_ALPHABET[byte % alphabet]);
        }
    } catch (const CryptoError& e) {
        console_print(QStringLiteral("[同步密钥] ") + QString::fromUtf8(e.what()));
        return QString();
    }
    return secret;
}

QString stored_sync_secret(SqliteConnection& conn) {
    return conn.scalar(QStringLiteral("SELECT value FROM sys_config WHERE key=?"), {SECRET_KEY})
        .toString()
        .trimmed();
}

QString get_sync_secret() {
    try {
        auto conn = open_db(SqliteConnection::LONG_BUSY_TIMEOUT_MS);
        const auto read = [&]() { return stored_sync_secret(*conn); };
        QString secret = read();
        // Generation happens only when the trimmed stored value is empty.
        if (!secret.isEmpty()) return secret;
        const QString fresh = generate_sync_secret();
        // Nothing is stored when generation failed, so a later call tries again.
        if (fresh.isEmpty()) return QString();
        // Only an absent or blank value is replaced, so two threads that both found none
        // end up with the same stored secret.
        conn->exec(
            QStringLiteral(
                "INSERT INTO sys_config (key, value) VALUES (?, ?) ON CONFLICT(key) DO "
                "UPDATE SET value=excluded.value WHERE trim(coalesce(sys_config.value, ''))=''"),
            {SECRET_KEY, fresh});
        invalidate_config_cache(SECRET_KEY);
        // Reading back instead of returning fresh gives the caller the value that was kept when
        // another thread inserted first.
        return read();
    } catch (const std::exception& e) {
        console_print(QStringLiteral("[同步密钥] 读取失败: ") + QString::fromUtf8(e.what()));
        return QString();
    }
}

// The secret is the HMAC key and the fixed message is the data; the 32-byte digest becomes 64
// lowercase hex characters.
QString sync_token_for(const QString& secret) {
    return QString::fromLatin1(
        hmac_sha256(secret.toUtf8(), QByteArray(SYNC_TOKEN_MESSAGE, SYNC_TOKEN_MESSAGE_LENGTH))
            .toHex());
}

QString get_sync_token() {
    return sync_token_for(get_sync_secret());
}

const QSet<QString>& get_sync_table_whitelist() {
    // Built once on first call and then only read: every non-empty module table plus a fixed list
    // of system and form tables.
    static const QSet<QString> whitelist = [] {
        QSet<QString> names;
        for (const ModuleEntry& entry : MODULES)
            if (!entry.table.isEmpty()) names.insert(entry.table);
        for (const char* extra : {"sys_user", "cert_template", "cert_record", "column_config",
                                  "sys_config", "sys_log", "sys_update_log", "pending_data",
                                  "custom_forms", "custom_form_fields", "custom_form_data"})
            names.insert(QString::fromLatin1(extra));
        return names;
    }();
    return whitelist;
}

bool is_valid_sync_table(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    // The name must be a plain identifier (letter or underscore first, then letters, digits or
    // underscores) and must appear in the whitelist.
    return !name.isEmpty() && identifier.match(name).hasMatch() &&
           get_sync_table_whitelist().contains(name);
}

bool is_sync_submit_table(const QString& name) {
    // Built once from sync_table_list with empty names dropped, so extra whitelist names other
    // than the form tables are not in it unless a module uses them.
    static const QSet<QString> writable = [] {
        QSet<QString> names;
        for (const QString& table : sync_table_list())
            if (!table.isEmpty()) names.insert(table);
        return names;
    }();
    return writable.contains(name);
}

QStringList sync_table_list() {
    QStringList tables;
    // Every registry entry is kept in order, including empty or repeated table names; each form
    // table is appended only when the registry lacks it.
    for (const ModuleEntry& entry : MODULES) tables << entry.table;
    for (const char* form : {"custom_forms", "custom_form_fields", "custom_form_data"})
        if (!tables.contains(QLatin1String(form))) tables << QString::fromLatin1(form);
    return tables;
}

// A '%' decodes only when two hex digits follow it (a%2Fb gives a/b); a malformed escape such as
// %G1 or a trailing % is copied unchanged.
std::string percent_decode(const std::string& text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Items split on '&' or ';', and empty items are skipped: a=1&&b gives (a, 1) and (b, empty). Both
// sides are decoded after splitting, with '+' as a blank, so encoded separators survive.
std::vector<std::pair<std::string, std::string>> parse_query(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t pos = 0;
    // The <= bound also handles the text after the last separator; pos = end + 1 then passes the
    // size and ends the loop.
    while (pos <= query.size()) {
        size_t end = query.find_first_of("&;", pos);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(pos, end - pos);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                pairs.emplace_back(percent_decode(item, true), std::string());
            else
                pairs.emplace_back(percent_decode(item.substr(0, eq), true),
                                   percent_decode(item.substr(eq + 1), true));
        }
        pos = end + 1;
    }
    return pairs;
}

std::optional<std::string> query_value(const std::string& query, const std::string& key) {
    // Keys are compared after decoding, and the first match wins over later duplicates.
    for (const auto& [name, value] : parse_query(query))
        if (name == key) return value;
    return std::nullopt;
}

std::optional<std::string> multipart_boundary(const std::string& content_type) {
    std::string first;
    // The main type before the first ';' is read but not checked, so any content type with a
    // non-empty boundary parameter qualifies.
    for (const auto& [key, value] : header_params(content_type, &first))
        if (key == "boundary" && !value.empty()) return value;
    return std::nullopt;
}

// With boundary b and the body --b CRLF Content-Disposition: form-data; name="x" CRLF CRLF hi CRLF
// --b--, the result is one part named x with raw content hi, and the trailing -- sets closed.
MultipartLayout parse_multipart_layout(std::string_view body, const std::string& boundary) {
    MultipartLayout layout;
    if (boundary.empty()) return layout;
    const std::string delimiter = "--" + boundary;
    const std::string line_delimiter = "\n" + delimiter;
    // The first delimiter may open the body or follow a preamble.
    size_t pos = 0;
    // Without a delimiter at offset 0, the first \n--boundary is used and pos moves past the \n
    // onto the dashes, so the loop can step over every delimiter the same way.
    if (body.compare(0, delimiter.size(), delimiter) != 0) {
        pos = body.find(line_delimiter);
        if (pos == std::string_view::npos) return layout;
        pos += 1;
    }
    while (true) {
        // pos sits on a delimiter's dashes; skipping them lands on either -- (the closing
        // delimiter) or the rest of the delimiter line.
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--") {  // closing delimiter
            layout.closed = true;
            break;
        }
        // Rest of the delimiter line (transport padding) and its line end.
        const size_t line_end = body.find('\n', pos);
        // A delimiter line with no line end stops the parse without adding a part.
        if (line_end == std::string_view::npos) break;
        pos = line_end + 1;
        // Headers up to an empty line.
        MultipartPart part;
        bool headers_ok = false;
        const size_t header_start = pos;
        while (pos < body.size()) {
            const size_t eol = body.find('\n', pos);
            // Headers with no terminating blank line, or past the size cap, leave headers_ok
            // false.
            if (eol == std::string_view::npos || eol - header_start > MAX_PART_HEADER_BYTES) break;
            std::string line(body.substr(pos, eol - pos));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pos = eol + 1;
            if (line.empty()) {
                headers_ok = true;
                break;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = lower(trim(line.substr(0, colon)));
            const std::string value = trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                // Parsing Content-Disposition also stores its lower-cased first token as the
                // disposition; other parameters are ignored, and a repeated name or filename
                // replaces the earlier one.
                for (const auto& [key, param] : header_params(value, &part.disposition)) {
                    if (key == "name")
                        part.name = param;
                    else if (key == "filename")
                        part.filename = param;
                }
            } else if (name == "content-type") {
                part.content_type = value;
            } else if (name == "content-transfer-encoding") {
                part.transfer = lower(value);
            }
        }
        // A part with broken headers is dropped and ends the parse; earlier parts stay in the
        // layout.
        if (!headers_ok) break;
        // The content ends before the line end that precedes the next delimiter (an empty
        // content may share the line end of the blank line that closed the headers).
        const size_t next = body.find(line_delimiter, pos - 1);
        const bool closed = next != std::string_view::npos;
        size_t content_end = closed ? next : body.size();
        // A carriage return is stripped only before a following delimiter; a part that runs to the
        // end of the body keeps its last bytes as sent.
        if (closed && content_end > pos && body[content_end - 1] == '\r') --content_end;
        // An empty part whose blank line is followed directly by the delimiter finds next at pos -
        // 1, the blank line's \n; content_end is raised to pos, so the content is empty.
        if (content_end < pos) content_end = pos;
        part.raw = body.substr(pos, content_end - pos);
        decode_multipart_part(part);
        layout.parts.push_back(std::move(part));
        // With no further delimiter the last part runs to the end of the body and closed stays
        // false.
        if (!closed) break;
        pos = next + 1;
    }
    return layout;
}

void decode_multipart_part(MultipartPart& part) {
    // Invalid base64 leaves data empty; unencoded parts are left untouched, so bytes() keeps
    // viewing raw.
    if (part.transfer == "base64")
        part.data = decode_base64(std::string(part.raw)).value_or(std::string());
    else if (part.transfer == "quoted-printable")
        part.data = decode_quoted_printable(std::string(part.raw));
}

std::vector<MultipartPart> parse_multipart(const std::string& body, const std::string& boundary) {
    std::vector<MultipartPart> parts = parse_multipart_layout(body, boundary).parts;
    for (MultipartPart& part : parts)
        if (!part.encoded()) part.data.assign(part.raw.data(), part.raw.size());
    return parts;
}

const QStringList UPLOAD_FIELD_NAMES = {"img",   "pic",    "file",   "files",   "image",
                                        "photo", "avatar", "upload", "filedata"};

UploadPick pick_upload_part(const std::vector<MultipartPart>& parts) {
    UploadPick pick;
    for (const MultipartPart& part : parts) {
        // Parts whose disposition is not exactly form-data are neither picked nor listed in
        // scanned.
        if (part.disposition != "form-data") continue;
        const QString name = QString::fromUtf8(part.name.data(), int(part.name.size()));
        const QString filename =
            part.filename ? QString::fromUtf8(part.filename->data(), int(part.filename->size()))
                          : QString();
        // Each form-data part examined up to and including the pick is recorded; a missing
        // filename shows as None, an empty one as nothing.
        pick.scanned << QStringLiteral("%1(filename=%2,bytes=%3)")
                            .arg(name, part.filename ? filename : QStringLiteral("None"))
                            .arg(qulonglong(part.bytes().size()));
        // Field names match the list case-insensitively; the first matching part wins even when it
        // carries no filename.
        if (UPLOAD_FIELD_NAMES.contains(name.toLower())) {
            pick.found = true;
            pick.filename = filename.isEmpty() ? QStringLiteral("upload.jpg") : filename;
            // data views the part's bytes(), so it stays valid only while PARTS and, for unencoded
            // parts, the body they point into are alive.
            pick.data = part.bytes();
            break;
        }
    }
    return pick;
}

QString upload_extension(const QString& client_name) {
    // Both separators count: C:\pics\a.PNG gives .PNG (case kept), a.tar.gz gives .gz, and photo
    // gives .jpg.
    const int separator = std::max(client_name.lastIndexOf(QLatin1Char('/')),
                                   client_name.lastIndexOf(QLatin1Char('\\')));
    const QString base = client_name.mid(separator + 1);
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral(".jpg");
    const QString ext = base.mid(dot);
    // A name ending in a dot, or with a blank in its extension, falls back to .jpg.
    static const QRegularExpression safe(QStringLiteral("^\\.[A-Za-z0-9_-]{1,16}$"));
    return safe.match(ext).hasMatch() ? ext : QStringLiteral(".jpg");
}

std::optional<std::string> decode_base64(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned int buffer = 0;
    int bits = 0;
    bool padding = false;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+' || c == '-')
            value = 62;
        else if (c == '/' || c == '_')
            value = 63;
        else if (c == '=') {
            // '=' may appear anywhere; after the first one, only further padding and blanks are
            // accepted.
            padding = true;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            return std::nullopt;
        if (padding) return std::nullopt;  // data after padding
        // QQ== decodes as 16 and then 16, which makes 12 bits, so one byte (1040 >> 4) & 0xFF =
        // 65, the letter A, is emitted and 4 bits are left over.
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        if (bits >= 8) {
            // Fewer than 8 leftover bits at the end are discarded, so unpadded input decodes the
            // same as padded input.
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

StaticPath resolve_static_path(const QString& files_dir, const std::string& rest) {
    StaticPath result;
    const QString files_dir_name = custom_form_files_name();
    // Decoding happens before any check, with no '+' handling, so %2e%2e segments reach the path
    // checks as ..
    const std::string decoded = percent_decode(rest, false);
    QString relative = QString::fromUtf8(decoded.data(), int(decoded.size()));
    // Only paths starting with the form-files folder name and a separator pass; anything else,
    // including the bare folder name, gives ForbiddenFolder.
    if (!relative.startsWith(files_dir_name + QLatin1Char('/')) &&
        !relative.startsWith(files_dir_name + QLatin1Char('\\'))) {
        result.result = StaticPathResult::ForbiddenFolder;
        return result;
    }
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QDir::cleanPath(QDir(files_dir).absolutePath());
    const QString joined =
        QDir::cleanPath(root + QLatin1Char('/') + relative.mid(files_dir_name.size() + 1));
    result.relative = relative;
    // A NUL would cut the name short inside the file API: never a real file name.
    if (relative.contains(QChar(0)) || !joined.startsWith(root + QLatin1Char('/'))) {
        result.result = StaticPathResult::IllegalPath;
        return result;
    }
    const QFileInfo info(joined);
    if (!info.exists()) {
        result.result = StaticPathResult::NotFound;
        return result;
    }
    // Symbolic links are followed only while they stay inside the folder.
    const QString real_root = QFileInfo(root).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, and an empty root is rejected
    // instead of being matched as a bare "/" prefix.
    if (real_root.isEmpty() || !real.startsWith(real_root + QLatin1Char('/'))) {
        result.result = StaticPathResult::IllegalPath;
        return result;
    }
    // Directories and other non-files inside the folder report NotFound; on Ok, absolute is the
    // canonical path with links resolved.
    if (!QFileInfo(real).isFile()) {
        result.result = StaticPathResult::NotFound;
        return result;
    }
    result.result = StaticPathResult::Ok;
    result.absolute = real;
    return result;
}

QString static_content_type(const QString& file_name) {
    const QString name = file_name.toLower();
    // Only the part after the last dot counts, lower-cased: photo.JPG gives image/jpeg, while a
    // name without a dot or with an unlisted extension gives application/octet-stream.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    static const QHash<QString, QString> types = {
        {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},      {".png", "image/png"},
        {".gif", "image/gif"},      {".bmp", "image/bmp"},        {".webp", "image/webp"},
        {".mp4", "video/mp4"},      {".avi", "video/x-msvideo"},  {".mov", "video/quicktime"},
        {".wmv", "video/x-ms-wmv"}, {".mkv", "video/x-matroska"}, {".flv", "video/x-flv"}};
    return types.value(ext, QStringLiteral("application/octet-stream"));
}
