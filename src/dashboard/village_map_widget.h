#pragma once
// The home page's village map: the canvas with the title tab over its top centre. A double
// click opens the editing dialog.

#include <QWidget>

class VillageMapCanvas;

// The title tab: a white tab over a soft shadow, its bottom edge inset; mouse events pass
// through it.
class VillageMapTitleOverlay : public QWidget {
    Q_OBJECT

public:
    explicit VillageMapTitleOverlay(const QString& text, QWidget* parent = nullptr);
    void set_text(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

class VillageMapWidget : public QWidget {
    Q_OBJECT

public:
    explicit VillageMapWidget(QWidget* parent = nullptr);

    VillageMapCanvas* canvas = nullptr;
    VillageMapTitleOverlay* title = nullptr;

    // Reads the stored image and marks again (after the settings page stored a new image).
    void _load_from_db();
    // Reads the stored title again ("村居布局" when none).
    void load_title();
    // Opens the editing dialog on a copy of the map.
    void open_editor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_title();
    // The stored value exists but does not read: the editor leaves it alone unless the user
    // changes something.
    bool m_unreadable = false;
};
