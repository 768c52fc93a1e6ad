// Multipart upload parsing: the first line is the Content-Type, the rest the body.
#include "sync/sync_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t eol = input.find('\n');
    const std::string content_type = input.substr(0, eol);
    const std::string body = eol == std::string::npos ? std::string() : input.substr(eol + 1);
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) return 0;
    const std::vector<MultipartPart> parts = parse_multipart(body, *boundary);
    size_t total = 0;
    for (const MultipartPart& part : parts) total += part.data.size();
    // Decoded data never exceeds the body it came from.
    if (total > body.size()) std::abort();
    const UploadPick pick = pick_upload_part(parts);
    if (pick.found) {
        const QString ext = upload_extension(pick.filename);
        // The stored name must stay a bare name whatever the client sent.
        if (ext.contains('/') || ext.contains('\\') || ext.contains(QChar(0)) ||
            !ext.startsWith('.'))
            std::abort();
    }
    return 0;
}
