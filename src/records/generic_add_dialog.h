#pragma once
// The record editor of every register (add and edit) and the resident picker it uses.

#include "core/module_registry.h"
#include "records/record_store.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <map>
#include <optional>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class GenericAddDialog : public QDialog {
    Q_OBJECT

public:
    // `edit_data`: column key -> text, plus the link id columns in edit mode; a new record's
    // starting values otherwise. With a `context` the record is submitted to a connected master
    // and the supporters button opens the supporters dialog; without one neither happens.
    GenericAddDialog(const QList<ModuleColumn>& columns, const QString& table_name,
                     std::optional<qint64> edit_id, const QHash<QString, QString>& edit_data,
                     QWidget* parent = nullptr, AppContext* context = nullptr);

    QList<ModuleColumn> columns;
    QString table_name;
    std::optional<qint64> edit_id;  // the saved record's id after acceptance
    // One input per column key, in form order: a QLineEdit, a QComboBox, the link's box, or the
    // supporters button.
    struct Input {
        QString key;
        QString label;
        QWidget* widget = nullptr;
    };
    QList<Input> inputs;
    QString supporters_json;
    // Household reference column -> the chosen resident (a map: the inputs keep pointers).
    std::map<QString, ResidentLink> links;
    QComboBox* group_combo = nullptr;  // "所属组": the table's group column

    // The input of the first column shown with this label; null when none.
    QWidget* input(const QString& label) const;
    // The text of a text box or choice; empty for other inputs.
    QString input_text(const QString& label) const;
    // What "保存" collects.
    EditorInputs collect_inputs() const;

public slots:
    void save();
    void fill_from_resident();
    // Applies a chosen resident as "📋 从居民信息中选择" does; returns the filled label=value pairs.
    QStringList apply_resident(const QHash<QString, QString>& resident);

private:
    QWidget* make_input(const ModuleColumn& column, const QString& initial);
    QWidget* make_link_input(const QString& label, ResidentLink* link);
    void attach_resident_completion(QLineEdit* edit, const QString& label);
    void set_text_box(const QString& label, const QString& text);

    QHash<QString, QString> m_edit_data;
    AppContext* m_context = nullptr;
    QList<QHash<QString, QString>> m_residents;  // read once for the completion lists
    bool m_residents_loaded = false;
    QHash<QString, QString> m_completion_names;  // completion entry -> resident name
};

// The resident list shown by the picker: a filtered view over the loaded residents.
class ResidentChoiceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResidentChoiceModel(QList<QHash<QString, QString>> residents,
                                 QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void set_filter(const QString& text);
    const QHash<QString, QString>& resident_at(int row) const;

private:
    QList<QHash<QString, QString>> m_residents;
    QList<int> m_rows;  // shown rows -> resident index
};

class ResidentSelectDialog : public QDialog {
    Q_OBJECT

public:
    explicit ResidentSelectDialog(QWidget* parent = nullptr);
    std::optional<QHash<QString, QString>> get_selected_resident() const { return m_selected; }

    QLineEdit* search_edit = nullptr;
    QTableView* table = nullptr;
    ResidentChoiceModel* model = nullptr;

public slots:
    void choose_current();

private:
    std::optional<QHash<QString, QString>> m_selected;
};
