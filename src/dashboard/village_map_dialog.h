#pragma once
// The village map's editing dialog: drawing tools, colour, width and font size, zoom and pan,
// delete, upload and clear on a copy of the home page's map. "返回" or Escape copies the result
// back and stores it; the window's close button discards it.

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;
class VillageMapCanvas;

class VillageMapFullScreenDialog : public QDialog {
    Q_OBJECT

public:
    // `keep_unchanged_value`: the stored value did not read; it is only replaced when the user
    // changed something here.
    VillageMapFullScreenDialog(VillageMapCanvas* source_canvas, QWidget* parent = nullptr,
                               bool keep_unchanged_value = false);

    VillageMapCanvas* canvas = nullptr;
    QLabel* scale_label = nullptr;
    QPushButton* color_button = nullptr;

    // "返回" and Escape: copy back, store, close.
    void finish();
    // Whether finish() wrote the stored value.
    bool stored() const { return m_stored; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_tool_bar();
    void choose_color();
    void upload_image();
    void clear_all();
    void delete_selected();
    void show_color();

    VillageMapCanvas* m_source;
    QButtonGroup* m_tools = nullptr;
    bool m_keep_unchanged;
    bool m_modified = false;
    bool m_stored = false;
};
