#pragma once
// The shared pieces of the LAN sync protocol: the secret and its token, the table whitelist,
// and the parsing of untrusted request parts (query strings, multipart bodies, file paths).
// Nothing here touches the network; the server and the fuzz targets use the same functions.
#include "core/crypto.h"  // constant_time_equal for the token checks

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fixed 17-byte message that every peer signs with the secret to form the token.
// Changing it breaks every sub-account PC and the mobile app: it is part of the protocol.
class SqliteConnection;

extern const char SYNC_TOKEN_MESSAGE[];
constexpr int SYNC_TOKEN_MESSAGE_LENGTH = 17;

// The stored secret (trimmed). Missing or empty: a random one is generated, stored once and
// returned from then on. Empty only when the database cannot be written.
QString get_sync_secret();
// The stored secret (trimmed) read on CONN, empty when there is none; nothing is generated.
QString stored_sync_secret(SqliteConnection& conn);
// A new random secret: easy to type, printable, no blanks.
QString generate_sync_secret();
// HMAC-SHA256 of SYNC_TOKEN_MESSAGE keyed with the secret, 64 lowercase hex characters.
QString sync_token_for(const QString& secret);
QString get_sync_token();

const QSet<QString>& get_sync_table_whitelist();
bool is_valid_sync_table(const QString& name);
// The tables a peer may write to, by submission or through an approved audit entry: the
// registers and the form tables. Accounts, settings, logs and the audit queue itself never.
bool is_sync_submit_table(const QString& name);
// Registry tables in registry order (duplicates kept) plus the three form tables.
QStringList sync_table_list();

// Percent-decoding of URL parts. In query strings '+' stands for a blank.
std::string percent_decode(const std::string& text, bool plus_as_space);
// Pairs of a query string, decoded, in order; blank values kept.
std::vector<std::pair<std::string, std::string>> parse_query(const std::string& query);
// The first value of a key, or nullopt.
std::optional<std::string> query_value(const std::string& query, const std::string& key);

// Multipart bodies.
struct MultipartPart {
    std::string disposition;  // "form-data" for form fields
    std::string name;
    std::optional<std::string> filename;
    std::string content_type;
    std::string transfer;  // lower-cased Content-Transfer-Encoding, empty when absent
    std::string_view raw;  // the content as sent, inside the parsed body
    std::string data;      // decoded (base64 / quoted-printable undone); see bytes()
    bool encoded() const { return transfer == "base64" || transfer == "quoted-printable"; }
    // The content: decoded when a transfer encoding applies, else the raw bytes in place.
    std::string_view bytes() const { return encoded() ? std::string_view(data) : raw; }
};
// The boundary parameter of a Content-Type value, quoted or not; nullopt when there is none.
std::optional<std::string> multipart_boundary(const std::string& content_type);
// The parts of a body in order. Stops at the closing boundary, at the end of the body, or at
// a part whose headers are broken or too large; a body without any boundary yields nothing.
// Only encoded parts get a decoded copy: a large file part stays a view into BODY, which may
// be a mapped file. CLOSED tells whether the closing boundary was reached.
struct MultipartLayout {
    std::vector<MultipartPart> parts;
    bool closed = false;
};
MultipartLayout parse_multipart_layout(std::string_view body, const std::string& boundary);
void decode_multipart_part(MultipartPart& part);
// The same with every part's data copied out of BODY (small bodies, tests and fuzzing).
std::vector<MultipartPart> parse_multipart(const std::string& body, const std::string& boundary);

// Field names that carry the uploaded file, compared lower-cased.
extern const QStringList UPLOAD_FIELD_NAMES;
struct UploadPick {
    bool found = false;
    QString filename;  // "upload.jpg" when the part has none
    std::string_view data;  // a view into the picked part
    QStringList scanned;  // "<name>(filename=<f>,bytes=<n>)"
};
UploadPick pick_upload_part(const std::vector<MultipartPart>& parts);

// The extension of a client file name: from its last dot after its last separator, ".jpg"
// when there is none. Anything but letters, digits, '_' and '-' (or longer than 16) is not
// trusted as an extension and gives ".jpg" too: the stored name must stay a bare name.
QString upload_extension(const QString& client_name);

// Base64 (standard or URL alphabet, with or without padding, blanks ignored); nullopt on
// characters outside the alphabet.
std::optional<std::string> decode_base64(const std::string& text);

// Resolution of "/files/<rest>" below a program folder.
enum class StaticPathResult { Ok, ForbiddenFolder, IllegalPath, NotFound };
struct StaticPath {
    StaticPathResult result = StaticPathResult::NotFound;
    QString absolute;  // the file, when Ok
    QString relative;  // the decoded, normalised relative path
};
// REST is the raw text after "/files/" (query string already cut off); it must name a file
// below "custom_form_files/", which is served from FILES_DIR (the one folder that may be served).
StaticPath resolve_static_path(const QString& files_dir, const std::string& rest);
// Content type by lower-cased extension.
QString static_content_type(const QString& file_name);
