#pragma once
// The full detail of one resident: the fields of the user's layout, editable in place, the
// tags, the family under the same house number, moved-out children, family relations and the
// ID-card photos.

#include "residents/resident_detail_data.h"

#include <QDialog>
#include <optional>

class AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class IdCardPhotoSection;

class ResidentDetailDialog : public QDialog {
    Q_OBJECT

public:
    // Loads the resident; when it does not exist or cannot be read, the message has been shown
    // and loaded() is false. Linked records open through `context` (read-only without one).
    ResidentDetailDialog(qint64 resident_id, QWidget* parent = nullptr,
                         AppContext* context = nullptr);

    bool loaded() const { return m_loaded; }
    bool edit_mode() const { return m_edit_mode; }
    // The resident whose detail opens once this dialog has closed (another family member, or
    // this resident again after a linked record was edited).
    std::optional<qint64> reopen_id() const { return m_reopen_id; }

    const QList<ResidentDetailField>& fields() const { return m_fields; }
    // The value box of the first field with this label (null for the group field).
    QLineEdit* field_edit(const QString& label) const;
    QComboBox* group_choice() const { return m_group_choice; }
    QStringList tag_texts() const { return m_tags; }
    QTableWidget* family_table() const { return m_family_table; }
    QTableWidget* moved_out_table() const { return m_moved_out_table; }
    QTableWidget* relations_table() const { return m_relations_table; }
    IdCardPhotoSection* photo_section() const { return m_photos; }

public slots:
    void toggle_edit();
    void save();

private:
    void build(SqliteConnection& conn);
    void add_tags_row(SqliteConnection& conn, QVBoxLayout* layout);
    void add_family_section(SqliteConnection& conn, QVBoxLayout* layout);
    void add_moved_out_section(SqliteConnection& conn, QVBoxLayout* layout);
    void add_relations_section(SqliteConnection& conn, QVBoxLayout* layout);
    void set_edit_mode(bool on);
    void reopen_after_edit();

    qint64 m_resident_id;
    AppContext* m_context = nullptr;
    bool m_loaded = false;
    bool m_edit_mode = false;
    std::optional<qint64> m_reopen_id;
    QList<ResidentDetailField> m_fields;
    QList<QLineEdit*> m_edits;  // parallel to m_fields; null for the group field
    QComboBox* m_group_choice = nullptr;
    QStringList m_tags;
    QPushButton* m_edit_button = nullptr;
    QPushButton* m_save_button = nullptr;
    QTableWidget* m_family_table = nullptr;
    QTableWidget* m_moved_out_table = nullptr;
    QTableWidget* m_relations_table = nullptr;
    IdCardPhotoSection* m_photos = nullptr;
};

// Opens the detail modally and returns when it closes; a member picked in the family section
// (or a linked record edited) opens the next detail with the same parent. An id that names no
// resident gives the warning "未找到该居民记录". Every detail gets `context`.
void show_resident_detail(qint64 resident_id, QWidget* parent, AppContext* context = nullptr);
