#pragma once
// The chat window's texts and the rules that turn values into what it shows: the welcome
// text, the rich text of an assistant bubble, the error reply, masked ID and phone numbers and
// the colour of a tag badge.

#include <QString>

// The welcome shown when the conversation is empty (never added to the history).
QString chat_welcome_text();

// An assistant bubble's text as rich text: HTML-escaped, line breaks as <br>, text between
// double asterisks in bold, the whole in a block with line height 1.6.
QString chat_rich_text(const QString& text);

// The assistant row that replaces an answer when the question failed.
QString chat_error_text(const QString& error);

// With masking on, an ID number of at least 10 characters shows its first 6, "****" and its
// last 4; a phone number of at least 7 characters its first 3, "****" and its last 4. Shorter
// values, and every value with masking off, are shown as they are.
QString mask_id_number(const QString& value, bool masking);
QString mask_phone(const QString& value, bool masking);

// The colour of a tag badge: the tag's own colour, or for a tag without one the colour of its
// register's module name ("#64748b" for any other name).
QString badge_colour(const QString& tag_colour, const QString& module_name);

// Whether the chat masks, from the stored `mask_enabled` value: "0", "false", "no" and "off"
// (any letter case) switch masking off; any other value, and no value at all, leave it on.
bool masking_from_setting(const QString* stored_value);
