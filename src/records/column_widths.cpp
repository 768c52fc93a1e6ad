/*
 * Measures how wide each register column wants to be and then spreads the viewport's spare width
 * over the columns. fit() reads the header text and up to the first 200 rows into m_natural and
 * m_fixed, then schedules a single apply() on the event loop. apply() sizes only the visible
 * columns from those stored widths. The viewport event filter runs apply() again on every resize
 * without measuring again, so a listing must call fit() before any resize can use new widths.
 */
#include "records/column_widths.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace {
// Rows measured per listing: values of one width need few, and a large register stays fast.
constexpr int SAMPLE_ROWS = 200;
// Room around a cell's text (frame, margins) and the widths a free-text column may ask for.
constexpr int CELL_PADDING = 24;
constexpr int MIN_TEXT_COLUMN = 48;
constexpr int MAX_TEXT_COLUMN = 220;
}  // namespace

TableColumnFitter::TableColumnFitter(QTableView* table) : QObject(table), m_table(table) {
    table->viewport()->installEventFilter(this);
}

void TableColumnFitter::fit(const QList<bool>& fixed_width) {
    const QAbstractItemModel* model = m_table->model();
    const QFontMetrics cell_metrics(m_table->font());
    const QFontMetrics header_metrics(m_table->horizontalHeader()->font());
    const int columns = model->columnCount();
    // Only the first SAMPLE_ROWS rows are measured, so a wider value further down may be cut off.
    const int rows = std::min(model->rowCount(), SAMPLE_ROWS);
    m_natural.clear();
    m_fixed.clear();
    for (int c = 0; c < columns; ++c) {
        const bool fixed = c < fixed_width.size() && fixed_width.at(c);
        const int header =
            header_metrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content = std::max(
                content, cell_metrics.horizontalAdvance(model->index(r, c).data().toString()));
        // Only free-text columns are clamped; a fixed-width column keeps its full widest value.
        // For example, a 300 px value becomes 220 here, then 244 after padding, unless the header
        // is wider.
        if (!fixed) content = std::clamp(content, MIN_TEXT_COLUMN, MAX_TEXT_COLUMN);
        m_natural << std::max(header, content) + CELL_PADDING;
        m_fixed << fixed;
    }
    // Several fit() calls before the event loop runs lead to one apply(), which reads the latest
    // measurement.
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        apply();
    });
}

void TableColumnFitter::apply() {
    QHeaderView* header = m_table->horizontalHeader();
    // The model may have changed since the last fit(), so only columns that exist both in the
    // measurement and in the header are sized.
    const int columns = std::min<int>(int(m_natural.size()), header->count());
    int needed = 0;
    int visible = 0;
    int flexible = 0;
    for (int c = 0; c < columns; ++c) {
        if (m_table->isColumnHidden(c)) continue;
        needed += m_natural.at(c);
        ++visible;
        if (!m_fixed.at(c)) ++flexible;
    }
    // Room left over goes to the free-text columns (or, without any, to all of them).
    const int spare = std::max(m_table->viewport()->width() - needed, 0);
    const int sharing = flexible > 0 ? flexible : visible;
    int given = 0;
    int shares_left = sharing;
    for (int c = 0; c < columns; ++c) {
        if (m_table->isColumnHidden(c)) continue;
        int width = m_natural.at(c);
        if (sharing > 0 && (flexible == 0 || !m_fixed.at(c))) {
            // Every sharing column gets spare / sharing, and the last one takes what remains, so
            // nothing is lost to integer division. For example, spare 10 over 3 columns gives 3, 3
            // and 4.
            const int share = --shares_left == 0 ? spare - given : spare / sharing;
            given += share;
            width += share;
        }
        header->resizeSection(c, width);
    }
}

bool TableColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize of the viewport itself triggers a new apply(); the event is still passed on.
    if (event->type() == QEvent::Resize && watched == m_table->viewport()) apply();
    return QObject::eventFilter(watched, event);
}
