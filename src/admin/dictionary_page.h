#pragma once
// The administrator's page "字典管理": replacement texts for the sidebar, edited in a table and
// applied with "保存并生效".

#include "admin/dictionary_settings.h"
#include "ui/page.h"

#include <QDialog>
#include <QWidget>

class AppContext;
class QCheckBox;
class QLineEdit;
class QTableWidget;

// "添加自定义文字": an original text and its replacement.
class DictAddDialog : public QDialog {
    Q_OBJECT

public:
    explicit DictAddDialog(QWidget* parent = nullptr);
    QLineEdit* original_edit = nullptr;
    QLineEdit* custom_edit = nullptr;

public slots:
    void on_confirm();
};

class DictionaryPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit DictionaryPage(QWidget* parent = nullptr, AppContext* context = nullptr);

    QTableWidget* table = nullptr;

    void refresh() override { load_entries(); }
    // The row's check box in the column "启用".
    QCheckBox* enabled_box(int row) const;

public slots:
    void load_entries();
    void add_clicked();
    void delete_row(const QString& original);
    void save_clicked();

private:
    QList<DictEntry> table_entries() const;

    AppContext* m_context = nullptr;
};
