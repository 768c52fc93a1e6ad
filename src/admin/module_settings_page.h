#pragma once
// The administrator's page "功能管理": one check box per register, grouped by category, that
// chooses which registers the sidebar shows for everybody.

#include "ui/page.h"

#include <QList>
#include <QWidget>

class AppContext;
class QCheckBox;

class ModuleSettingsPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit ModuleSettingsPage(QWidget* parent = nullptr, AppContext* context = nullptr);

    QList<QCheckBox*> boxes;  // registry modules, category by category

public slots:
    void select_all() { set_all(true); }
    void select_none() { set_all(false); }
    // The default: every module of the registry.
    void restore_defaults() { set_all(true); }
    void save_settings();

private:
    void set_all(bool checked);

    AppContext* m_context = nullptr;
};
