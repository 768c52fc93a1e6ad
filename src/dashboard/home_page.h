#pragma once
// The home page: welcome banner, statistic cards, the two charts, the village map, shortcuts
// and the duty roster. What it shows comes from the dashboard configuration, the enabled
// modules and the account; a click on a card or a shortcut opens that module's page.

#include "ui/page.h"

#include <QFrame>
#include <functional>

class AppContext;
class ChartWidget;
class DutyWidget;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class VillageMapWidget;
struct DashboardViewer;

// A frame that reports a left press; the pointer is a hand over it.
class ClickableFrame : public QFrame {
    Q_OBJECT

public:
    explicit ClickableFrame(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A statistic card: the icon on its colour at 12 % opacity, the label, the number. `open` gets
// the target page on a click.
ClickableFrame* create_stat_card(const QString& color, qint64 num, const QString& label,
                                 const QString& icon_text, const QString& target_page,
                                 const std::function<void(const QString&)>& open,
                                 QWidget* parent = nullptr);

class HomePage : public QWidget, public Page {
    Q_OBJECT

public:
    HomePage(const QString& sys_name, QWidget* parent = nullptr, AppContext* context = nullptr);

    // Cards, shortcuts, both charts and the duty list again (not the map).
    void refresh_all();
    void set_sys_name(const QString& name);
    // Refreshes after the settings page (when it is one) saved or stored a new map image.
    void follow_settings(QWidget* settings_page);

    void shown() override { refresh_all(); }
    void refresh() override { refresh_all(); }

    QString sys_name;
    ChartWidget* bar_chart = nullptr;
    ChartWidget* pie_chart = nullptr;
    DutyWidget* duty = nullptr;
    VillageMapWidget* village_map = nullptr;
    QLabel* total_label = nullptr;

private:
    QWidget* build_banner();
    QWidget* build_overview();
    QWidget* build_shortcuts();
    DashboardViewer viewer() const;
    void open_page(const QString& name);

    AppContext* m_context;
    QLabel* m_welcome = nullptr;
    QLabel* m_date = nullptr;
    QHBoxLayout* m_cards_row = nullptr;
    QGridLayout* m_shortcut_grid = nullptr;
};
