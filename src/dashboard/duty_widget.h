#pragma once
// The duty roster on the home page: the ten latest duty_schedule rows.

#include "dashboard/dashboard_data.h"

#include <QFrame>

class QListWidget;

class DutyWidget : public QFrame {
    Q_OBJECT

public:
    explicit DutyWidget(QWidget* parent = nullptr);
    void refresh();
    // Shows a roster read elsewhere (the home page's refresh).
    void show_roster(const DutyRoster& roster);

    QListWidget* list = nullptr;
};
