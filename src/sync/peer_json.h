#pragma once
// JSON from a peer: bounded nesting, Chinese errors. nlohmann's parser and the destruction of
// its values recurse once per level, so a body of 50 000 nested brackets would end the
// process; such bodies are refused before parsing.
#include <nlohmann/json.hpp>
#include <string_view>

constexpr int PEER_JSON_MAX_DEPTH = 64;

// True when no array or object in TEXT nests deeper than PEER_JSON_MAX_DEPTH (brackets inside
// strings do not count). Holds for malformed text too, up to where the parser would stop.
bool peer_json_depth_ok(std::string_view text);

// Parses a request body that must be a JSON object. Throws SyncError (400) with a Chinese
// message for malformed JSON, nesting beyond the limit or a value that is not an object.
nlohmann::ordered_json parse_peer_json_object(std::string_view text);
