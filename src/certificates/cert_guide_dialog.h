#pragma once
// The dialog "开具证明 - 使用说明": six cards of numbered hints.
#include <QDialog>

class CertGuideDialog : public QDialog {
    Q_OBJECT

public:
    explicit CertGuideDialog(QWidget* parent = nullptr);
};
