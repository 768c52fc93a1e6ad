#pragma once
// The system page "标签管理": how many entries each tag's register holds, by module, and the
// people of one tag.

#include "residents/person_tags.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableWidget;

class TagManagePage : public QWidget {
    Q_OBJECT

public:
    explicit TagManagePage(QWidget* parent = nullptr);

    QComboBox* module_choice() const { return m_module; }
    QTableWidget* table() const { return m_table; }
    QLabel* summary_label() const { return m_summary; }

public slots:
    void load_tags();
    void show_people(int row);

private:
    QComboBox* m_module = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QList<const TagConfigEntry*> m_shown;
};

class TagPersonDialog : public QDialog {
    Q_OBJECT

public:
    TagPersonDialog(const QString& tag_name, const TagConfigEntry& tag_config,
                    QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};

// The colour of a module's tag names on the page.
QString tag_module_color(const QString& module);
