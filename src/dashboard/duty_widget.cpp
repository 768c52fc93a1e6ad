/*
 * Builds the home page's duty roster card, a titled list with a refresh button, and fills it from
 * a DutyRoster. refresh reads one through duty_roster, while show_roster also accepts a roster
 * read elsewhere. A roster with an error shows only that error in red, an empty roster shows a
 * grey placeholder, and otherwise each line becomes one item in the list's own colour.
 */
#include "dashboard/duty_widget.h"

#include "dashboard/dashboard_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

DutyWidget::DutyWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("值班安排"), this);
    title->setObjectName(QStringLiteral("statGroupTitle"));
    header->addWidget(title);
    header->addStretch();
    auto* refresh_button = new QPushButton(QStringLiteral("刷新"), this);
    refresh_button->setObjectName(QStringLiteral("btnPlain"));
    connect(refresh_button, &QPushButton::clicked, this, &DutyWidget::refresh);
    header->addWidget(refresh_button);
    layout->addLayout(header);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("dutyList"));
    list->setFrameShape(QFrame::NoFrame);
    // The list is only for display, with no selection and no focus, so its items never highlight.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setWordWrap(true);
    layout->addWidget(list, 1);
}

void DutyWidget::refresh() {
    show_roster(duty_roster());
}

void DutyWidget::show_roster(const DutyRoster& roster) {
    // Cleared first so each call replaces the previous roster instead of appending to it.
    list->clear();
    const auto add = [this](const QString& text, const QColor& color) {
        auto* item = new QListWidgetItem(text, list);
        // A default QColor is invalid, so such items keep the list's own style colour.
        if (color.isValid()) item->setForeground(color);
    };
    // An error takes precedence over any lines the roster may also carry.
    if (!roster.error.isEmpty()) {
        add(QStringLiteral("加载失败: ") + roster.error, QColor(0xdc, 0x26, 0x26));
        return;
    }
    if (roster.lines.isEmpty()) {
        add(QStringLiteral("暂无值班安排数据"), QColor(0x90, 0x93, 0x99));
        return;
    }
    for (const QString& line : roster.lines) add(line, QColor());
}
