#pragma once
// The tab "📋 模板填充" of "知禾智库": choose a blank spreadsheet or Word template, see the fields
// recognised, pick the register to fill from, confirm or change the field mapping, preview the
// register's data, then fill (off the window thread) and save the filled copy.

#include "documents/template_filler.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TemplateFillTab : public QWidget {
    Q_OBJECT

public:
    explicit TemplateFillTab(QWidget* parent = nullptr);

    QPushButton* choose_button = nullptr;
    QLabel* file_label = nullptr;
    QLabel* fields_label = nullptr;
    QComboBox* register_box = nullptr;
    QTableWidget* mapping_table = nullptr;
    QPushButton* preview_button = nullptr;
    QPushButton* fill_button = nullptr;
    QLabel* result_label = nullptr;

    const FieldMapping& mapping() const { return m_mapping; }
    // True while a fill runs (tests wait for its end).
    bool filling() const { return m_filling; }

public slots:
    void choose_template();
    // Reads the template's fields and matches them to the selected register.
    void load_template(const QString& path);
    void preview_data();
    // Asks where to save, then fills off the window thread; the end comes as fill_finished.
    void fill_and_export();

signals:
    void fill_finished(bool ok, const QString& message);

private:
    const FillRegister* selected_register() const;
    void show_mapping();
    void set_state(int row, bool matched);
    struct FillEnd {
        bool ok = false;
        bool no_data = false;  // a Word template and a register without rows
        QString message;
        QString path;
        QString source;  // the register's display name
    };
    void end_fill(const FillEnd& end);

    QList<FillRegister> m_registers;
    QString m_template;
    bool m_is_word = false;
    QStringList m_fields;
    FieldMapping m_mapping;
    bool m_filling = false;
};
