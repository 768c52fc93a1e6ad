#pragma once
// The small building blocks of settings-style pages: labels and buttons with their style
// object names, and white cards.

#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A word-wrapping label styled by `object_name` ("pageTitle", "sectionTitle", "hintText" …).
QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent);
// A button styled by `object_name` ("btnInfo", "btnSuccess" …) with a pointing-hand cursor.
QPushButton* page_button(const QString& text, const QString& object_name, QWidget* parent);
// An empty card (object name "card") and its vertical layout.
QFrame* card_frame(QWidget* parent, QVBoxLayout** layout);
// A card with an optional title and hint above its row of buttons.
QFrame* card(QWidget* parent, const QString& title, const QString& hint,
             const QList<QPushButton*>& buttons);
