#pragma once
// The dialogs of the app backup's import: the choice of source, the confirmation with the
// safety-copy box, and the result.

#include <QDialog>
#include <optional>

class AppBackup;
struct AppImportResult;
class QCheckBox;

// "选择备份来源": a JSON file, a backup folder, or nothing.
class BackupSourceDialog : public QDialog {
    Q_OBJECT

public:
    enum Choice { Cancelled = 0, JsonFile, BackupFolder };
    explicit BackupSourceDialog(QWidget* parent = nullptr);
    Choice choice() const { return m_choice; }

private:
    Choice m_choice = Cancelled;
};

// "确认导入恢复": the backup's facts and the rules; accepted with "确认导入".
class ImportConfirmDialog : public QDialog {
    Q_OBJECT

public:
    ImportConfirmDialog(const AppBackup& backup, QWidget* parent = nullptr);
    bool safety_copy() const;

private:
    QCheckBox* m_safety_copy;
};

// "导入完成": the counts and the scrolling list of what happened.
class ImportResultDialog : public QDialog {
    Q_OBJECT

public:
    ImportResultDialog(const AppImportResult& result, QWidget* parent = nullptr);
};
