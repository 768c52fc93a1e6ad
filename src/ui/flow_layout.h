#pragma once
// A layout that places its items left to right and starts a new row when the next item does
// not fit, so that a toolbar narrower than its buttons wraps instead of clipping their labels.
// A spacer with an expanding horizontal policy takes the room left in its row (as a stretch
// does in a box layout); rows without one are aligned to the right.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int horizontal_spacing = 8, int vertical_spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // `index` as in QBoxLayout: negative or past the end appends.
    void insertWidget(int index, QWidget* widget);
    void addStretch();

    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places (or only measures, when `apply` is false) the items in `rect`; the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontal_spacing;
    int m_vertical_spacing;
};
