#pragma once
// The two detail dialogs of a record: the page detail with in-place editing, and the read-only
// detail of any table's record with a button that opens the editor.

#include "core/module_registry.h"
#include "records/record_store.h"

#include <QDialog>
#include <functional>

class AppContext;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A sunken horizontal line between the sections of a detail dialog.
QFrame* make_separator(QWidget* parent);

class PageDetailDialog : public QDialog {
    Q_OBJECT

public:
    PageDetailDialog(const QString& title, const LabelValues& detail_data,
                     QWidget* parent = nullptr);

    // Writes the boxes' texts (one per shown pair, in order); set by the page.
    std::function<OpResult(const QStringList&)> on_save;
    // Where the page adds its extra sections, after the field rows.
    QVBoxLayout* content_layout() const { return m_content; }
    QList<QLineEdit*> value_edits() const { return m_edits; }
    // The texts the boxes were opened with, one per shown pair.
    const QStringList& shown_texts() const { return m_shown; }
    bool editing() const { return m_editing; }

public slots:
    void toggle_edit();
    void save();

private:
    void set_editing(bool editing);

    QVBoxLayout* m_content = nullptr;
    QList<QLineEdit*> m_edits;
    QStringList m_shown;
    QPushButton* m_edit_btn = nullptr;
    QPushButton* m_save_btn = nullptr;
    bool m_editing = false;
};

// In a namespace: names with a leading underscore are reserved at global scope.
namespace helintong {
// The read-only detail of a record of any table. `on_edited` is called after the record was
// edited through the dialog's editor, which gets `context` (see GenericAddDialog).
void _show_generic_record_detail(const QString& table_name, const QList<ModuleColumn>& columns,
                                 qint64 record_id, const QString& title, QWidget* parent,
                                 const std::function<void()>& on_edited = {},
                                 AppContext* context = nullptr);
}  // namespace helintong

// Window icon of the record dialogs: the application logo when one exists.
void set_record_dialog_icon(QWidget* dialog);
