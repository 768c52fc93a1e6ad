/*
 * Lays items out in rows for a QLayout. arrange() does all the work, both measuring for
 * heightForWidth() and placing for setGeometry(), so the height reported for a width is the height
 * the rows take when placed at that width. Every pass skips hidden widgets through takes_part()
 * and measures widths through item_width(), which counts an expanding spacer as zero so that it
 * only takes room left over in its row. m_items owns the items, and they are deleted with the
 * layout.
 */
#include "ui/flow_layout.h"

#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

namespace {
// An expanding horizontal policy marks a stretch, whether from addStretch() or added by a caller;
// other spacers keep their hinted width.
bool is_stretch(QLayoutItem* item) {
    return item->spacerItem() &&
           (item->spacerItem()->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
}

// Hidden widgets take no room; a spacer counts although Qt calls it empty.
bool takes_part(QLayoutItem* item) {
    return !item->isEmpty() || item->spacerItem();
}

// An item never gets less than its minimum width, and a stretch asks for nothing.
int item_width(QLayoutItem* item) {
    return is_stretch(item) ? 0 : std::max(item->sizeHint().width(), item->minimumSize().width());
}
}  // namespace

FlowLayout::FlowLayout(int horizontal_spacing, int vertical_spacing)
    : m_horizontal_spacing(horizontal_spacing), m_vertical_spacing(vertical_spacing) {}

// takeAt(0) returns null once the list is empty, which ends the loop; deleting a QWidgetItem
// leaves its widget alone.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
    // Reparents the widget under the layout's widget before wrapping it; invalidate() then
    // requests a new arrangement.
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size()) index = int(m_items.size());
    m_items.insert(index, item);
    invalidate();
}

void FlowLayout::addStretch() {
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return Qt::Horizontal;
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // A zero height is enough, since measuring reads only the width and margins.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item and one row high: the height the rows need at a given width
    // comes from heightForWidth, so a narrow window is not held taller than its screen.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (takes_part(item))
            size = size.expandedTo(QSize(item_width(item), item->sizeHint().height()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything in one row.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (!takes_part(item)) continue;
        if (width > 0) width += m_horizontal_spacing;
        width += item_width(item);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int available = std::max(area.width(), 0);

    // Rows of visible items, each item in its row with the width it asks for.
    QList<QList<QLayoutItem*>> rows;
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (!takes_part(item)) continue;
        const int width = item_width(item);
        // A new row starts for the first item and whenever the next item would overflow, so an
        // item wider than the whole area still gets a row of its own. For example, with 200
        // available, widths 80, 80, 80 and spacing 8: the first takes 80, then 80+8+80=168 fits,
        // then 168+8+80=256 does not, so the third item opens row two.
        if (rows.isEmpty() || (used > 0 && used + m_horizontal_spacing + width > available)) {
            rows.append(QList<QLayoutItem*>());
            used = 0;
        } else if (used > 0) {
            used += m_horizontal_spacing;
        }
        rows.last().append(item);
        used += width;
    }

    int y = area.top();
    for (const QList<QLayoutItem*>& row : rows) {
        int row_height = 0;
        int row_width = m_horizontal_spacing * int(row.size() - 1);
        int stretches = 0;
        for (QLayoutItem* item : row) {
            row_height = std::max(row_height, item->sizeHint().height());
            row_width += item_width(item);
            if (is_stretch(item)) ++stretches;
        }
        // This is the room left after the items and their gaps, and a row that already overflows
        // gets zero; in the example, row one has 200-168=32 spare.
        const int spare = std::max(available - row_width, 0);
        if (apply) {
            // Without a stretch, the spare room goes before the first item, which right-aligns the
            // row (x starts 32 in); with stretches, each takes an equal share of it.
            int x = area.left() + (stretches == 0 ? spare : 0);
            for (QLayoutItem* item : row) {
                const int width = item_width(item) + (is_stretch(item) ? spare / stretches : 0);
                // Items shorter than their row are centred vertically in it.
                const int height = std::min(item->sizeHint().height(), row_height);
                item->setGeometry(QRect(x, y + (row_height - height) / 2, width, height));
                x += width + m_horizontal_spacing;
            }
        }
        y += row_height + m_vertical_spacing;
    }
    // No gap is left below the last row; with no rows, the result is just the top and bottom
    // margins.
    if (!rows.isEmpty()) y -= m_vertical_spacing;
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
