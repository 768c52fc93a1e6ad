#pragma once
// The chat window's texts and the rules that turn values into what it shows: the welcome
// text, the rich text of an assistant bubble, the error reply and the colour of a tag badge.

#include <QString>

// The welcome shown when the conversation is empty (never added to the history).
QString chat_welcome_text();

// An assistant bubble's text as rich text: HTML-escaped, line breaks as <br>, text between
// double asterisks in bold, the whole in a block with line height 1.6.
QString chat_rich_text(const QString& text);

// The assistant row that replaces an answer when the question failed.
QString chat_error_text(const QString& error);

// The colour of a tag badge: the tag's own colour, or for a tag without one the colour of its
// register's module name ("#64748b" for any other name).
QString badge_colour(const QString& tag_colour, const QString& module_name);

