#pragma once
// The smart import dialog: the register guessed from the file's column titles (or chosen by
// the clerk), the column mapping to adjust, a preview of the first rows, and the import with
// its checks. Thin: every decision is SmartImporter's.

#include "documents/smart_importer.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class SmartImportDialog : public QDialog {
    Q_OBJECT
public:
    SmartImportDialog(const QString& path, const QStringList& headers, const DataRows& rows,
                      QWidget* parent = nullptr);

    // The register chosen: -1 while none is.
    int chosen_module() const { return m_module; }

private:
    void module_changed(int index);
    void fill_mapping();
    void fill_preview();
    void update_derive_offer();
    ColumnMap current_mapping() const;
    void start_import();
    void show_result(const SmartImportResult& result);

    const QString m_path;
    const QStringList m_headers;
    const DataRows m_rows;
    int m_module = -1;
    QComboBox* m_modules = nullptr;
    QLabel* m_detection = nullptr;
    QTableWidget* m_mapping = nullptr;
    QTableWidget* m_preview = nullptr;
    QCheckBox* m_derive = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
};
