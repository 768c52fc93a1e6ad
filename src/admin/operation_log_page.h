#pragma once
// The administrator's page "操作日志": the newest rows of the operation log, read when the page
// is built and on "刷新".

#include "ui/page.h"

#include <QWidget>

class QTableWidget;

class OperationLogPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit OperationLogPage(QWidget* parent = nullptr);

    QTableWidget* table = nullptr;

    void refresh() override { load_logs(); }

public slots:
    void load_logs();
};
