#pragma once
// The administrator's page "首页设置": the home page's cards, chart metrics and shortcuts as
// tiles to select (and, for cards and shortcuts, to order), and the village map's title and
// image. Saving tells the home page through dashboard_saved; a new image through
// village_map_changed.

#include "ui/page.h"

#include <QList>
#include <QWidget>

class AppContext;
class IconOptionItem;
class QGridLayout;
class QLabel;
class QLineEdit;

// Tiles laid out 14 per row, in list order, coloured in turn from ICON_OPTION_COLORS starting
// at `first_color`.
struct TileGrid {
    QGridLayout* grid = nullptr;
    QList<IconOptionItem*> tiles;
    int first_color = 0;
    void lay_out();
    // Swaps the tile with its neighbour `step` places away (when there is one) and lays out.
    void move(IconOptionItem* tile, int step);
};

class DashboardSettingsPage : public QWidget, public Page {
    Q_OBJECT

public:
    explicit DashboardSettingsPage(QWidget* parent = nullptr, AppContext* context = nullptr);

    TileGrid overview;
    QList<TileGrid> bar_groups;
    QList<TileGrid> pie_groups;
    TileGrid shortcuts;
    QLabel* counter = nullptr;
    QLineEdit* title_edit = nullptr;
    QLabel* map_status = nullptr;

    // The selected tiles' ids in grid order.
    static QStringList selected_ids(const QList<TileGrid>& grids);

public slots:
    void _save_dashboard();
    void _reset_dashboard();
    void _upload_village_map_setting();

signals:
    void dashboard_saved();
    void village_map_changed();

private:
    void build();
    QWidget* section(const QString& title, const QString& tip, QLabel* right = nullptr);
    QWidget* tile_grid_widget(TileGrid& grid, QWidget* parent);
    void overview_clicked();
    void update_counter();
    void update_map_status();

    AppContext* m_context;
};
