#pragma once
// The small pieces pages are built from: labels and buttons styled through their object
// names, cards, and the white header with a page's title and hint.

#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// A word-wrapping label styled by `object_name` ("pageTitle", "hintText", "sectionTitle" …).
QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent);
// A button styled by `object_name` ("btnSuccess", "btnDefault" …) with the pointing hand.
QPushButton* page_button(const QString& text, const QString& object_name, QWidget* parent);
// A white card ("card") with a vertical layout of the usual margins, returned through `layout`.
QFrame* card_frame(QWidget* parent, QVBoxLayout** layout);
// A card with an optional title and hint above its row of buttons.
QFrame* card(QWidget* parent, const QString& title, const QString& hint,
             const QList<QPushButton*>& buttons);
// The white band at the top of a page with its title over its hint.
QFrame* page_header(const QString& title, const QString& hint, QWidget* parent);
// A read-only list of records: HEADERS as its columns, named OBJECT_NAME, whole rows selected,
// no row numbers. Selection mode, row height and column widths stay with the page.
QTableWidget* list_table(const QStringList& headers, const QString& object_name, QWidget* parent);
