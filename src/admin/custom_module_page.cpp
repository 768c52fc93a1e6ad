/*
 * Builds a read-only page for one custom module from a CustomModule value. A fixed 70px header
 * shows the icon and name. Below it, a scrollable light-grey body holds a single card with a large
 * icon, the name and an optional description. Nothing is kept after construction, so the page
 * shows only the values it was given.
 */
#include "admin/custom_module_page.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Helper for labels styled inline rather than through object names.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}
}  // namespace

CustomModulePage::CustomModulePage(const CustomModule& module, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customModulePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("pageHeader"));
    header->setFixedHeight(70);
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(24, 10, 24, 10);
    header_layout->setSpacing(2);
    // The icon and a space are put before the name only when the icon is set, so an empty icon
    // leaves just the name.
    const QString heading =
        module.icon.isEmpty() ? module.name : module.icon + QLatin1Char(' ') + module.name;
    auto* title =
        styled_label(heading, QStringLiteral("font-size: 18px; font-weight: bold;"), header);
    title->setObjectName(QStringLiteral("customModuleTitle"));
    header_layout->addWidget(title);
    header_layout->addWidget(styled_label(QStringLiteral("自定义功能模块"),
                                          QStringLiteral("font-size: 12px; color: #94a3b8;"),
                                          header));
    layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    // Resizable, so the body follows the viewport width and a long wrapped description scrolls
    // vertically instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("customModuleBody"));
    body->setStyleSheet(QStringLiteral("QWidget#customModuleBody { background-color: #f1f5f9; }"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(24, 20, 24, 20);
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(32, 28, 32, 28);
    card_layout->setSpacing(12);
    // A pin emoji is shown when the module has no icon.
    card_layout->addWidget(styled_label(module.icon.isEmpty() ? QStringLiteral("📌") : module.icon,
                                        QStringLiteral("font-size: 48px;"), card));
    card_layout->addWidget(
        styled_label(module.name, QStringLiteral("font-size: 20px; font-weight: bold;"), card));
    // The description label is added only when non-empty, so no blank gap appears under the name.
    if (!module.description.isEmpty()) {
        auto* description = styled_label(module.description,
                                         QStringLiteral("font-size: 14px; color: #475569;"), card);
        description->setObjectName(QStringLiteral("customModuleDescription"));
        description->setWordWrap(true);
        card_layout->addWidget(description);
    }
    body_layout->addWidget(card);
    // The stretch keeps the card at the top of the body.
    body_layout->addStretch();
    scroll->setWidget(body);
    // Stretch factor 1 gives the scroll area all the height left under the fixed header.
    layout->addWidget(scroll, 1);
}
