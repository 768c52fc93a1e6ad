/*
 * Declares the supporter-list editor and its manual-entry dialog; the editor owns the list as a
 * QList of Supporter and exposes its widgets and current pick through accessors, while a signal
 * carries a found resident id to its owner.
 */
#pragma once
// Edits the supporters list of a welfare record ("赡养抚养扶养人"): residents picked by search
// or typed in, and a jump to a listed person's resident detail.

#include "records/supporters_text.h"
#include "residents/resident_detail_data.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

class SupportersManagerDialog : public QDialog {
    Q_OBJECT

public:
    explicit SupportersManagerDialog(const QString& supporters_json, QWidget* parent = nullptr);

    // The edited list in the stored form.
    QString get_supporters_json() const;
    // The entries in their current order, including edits not yet written back.
    const QList<Supporter>& supporters() const { return m_supporters; }
    // Forwards to the free function of the same name, so callers can format stored text without a
    // dialog.
    static QString format_supporters_display(const QString& supporters_json) {
        return ::format_supporters_display(supporters_json);
    }

    QLineEdit* search_edit() const { return m_search_edit; }
    QTableWidget* results_table() const { return m_results; }
    QTableWidget* list_table() const { return m_list; }
    QComboBox* relation_choice() const { return m_relation; }
    QWidget* selection_line() const { return m_selection_line; }
    // Empty until a hit is clicked or a single-hit search picks one, and empty again after a later
    // search, an add or a search with no hit.
    std::optional<ResidentHit> selected() const { return m_selected; }

signals:
    // Emitted by open_entry with the id found by ID card, just before the dialog accepts.
    void open_resident_detail(qint64 resident_id);

public slots:
    void search();
    void select_result(int row);
    void add_selected();
    void manual_input();
    void delete_entry(int row);
    void open_entry(int row);

private:
    void refresh_list();
    void hide_results();

    QList<Supporter> m_supporters;
    // The rows of the latest successful search, in the order of the results table.
    QList<ResidentHit> m_hits;
    std::optional<ResidentHit> m_selected;
    QLineEdit* m_search_edit = nullptr;
    QTableWidget* m_results = nullptr;
    QWidget* m_selection_line = nullptr;
    QLabel* m_selection_label = nullptr;
    QComboBox* m_relation = nullptr;
    QTableWidget* m_list = nullptr;
};

// The small dialog of "✏️ 手动输入".
class ManualSupporterDialog : public QDialog {
    Q_OBJECT

public:
    explicit ManualSupporterDialog(QWidget* parent = nullptr);
    Supporter supporter() const;
    QLineEdit* name_edit() const { return m_name; }
    QLineEdit* idcard_edit() const { return m_idcard; }
    QComboBox* relation_choice() const { return m_relation; }

public slots:
    void confirm();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_idcard = nullptr;
    QComboBox* m_relation = nullptr;
};
