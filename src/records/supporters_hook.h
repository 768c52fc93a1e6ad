#pragma once
// The supporters dialog ("赡养抚养扶养人") belongs to the residents area, which installs it here;
// the register page and the editor call it through this hook. Until one is installed the
// editor's button does nothing and a double-click on the column opens the record detail.

#include <QString>
#include <optional>

class QObject;
class QWidget;

// Opens the supporters dialog on a JSON value. `resident_detail_handler` is the main window's
// object with the slot _handle_open_resident_detail(QVariant), or null; the dialog connects
// its request to open a resident's detail to it. Returns the new JSON when accepted.
using SupportersDialogFn = std::optional<QString> (*)(QWidget* parent,
                                                      const QString& supporters_json,
                                                      QObject* resident_detail_handler);

void set_supporters_dialog(SupportersDialogFn dialog);
SupportersDialogFn supporters_dialog();

// The first object up the parent chain of `from` with a slot
// _handle_open_resident_detail(QVariant); null when there is none.
QObject* find_resident_detail_handler(QObject* from);
