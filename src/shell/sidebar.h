#pragma once
// The main window's sidebar: the logo area, the navigation tree built from the page catalogue,
// the module registry and the custom modules, and the footer. It collapses to zero width.

#include "core/display_dictionary.h"

#include <QFrame>
#include <QHash>
#include <QStringList>

class QLabel;
class QPixmap;
class QPropertyAnimation;
class QTreeWidget;
class QTreeWidgetItem;

class Sidebar : public QFrame {
    Q_OBJECT

public:
    static constexpr int WIDTH = 220;

    Sidebar(const QString& sys_name, QWidget* parent = nullptr);

    QTreeWidget* menu_tree = nullptr;

    // Builds the items again. `dictionary` translates the shown texts; `is_admin` chooses the
    // items of 系统管理; `visible_modules` are the registers to list, in registry order.
    void rebuild(const QHash<QString, QString>& dictionary, bool is_admin,
                 const QStringList& visible_modules);
    // The two kinds of items.
    QTreeWidgetItem* make_top_item(const QString& text) const;
    QTreeWidgetItem* make_sub_item(const QString& text) const;
    // Key of an item (its untranslated name; the shown text for translated top items).
    static QString item_key(const QTreeWidgetItem* item);
    // The top item with that key, or null.
    QTreeWidgetItem* find_item(const QString& key) const;
    // Expands the top item of a page name and selects the name's item below it; nothing for
    // names without a known top item.
    void select_name(const QString& name);

    void set_logo(const QPixmap& pixmap);
    void set_title(const QString& sys_name);
    bool collapsed() const { return m_collapsed; }
    // Stores the state; animated from the current width, or at once.
    void set_collapsed(bool collapsed, bool animate);
    void toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString translate(const QString& text) const { return translate_text(m_dictionary, text); }

    QHash<QString, QString> m_dictionary;
    QLabel* m_logo = nullptr;
    QLabel* m_title = nullptr;
    bool m_collapsed = false;
    QPropertyAnimation* m_animation = nullptr;
};
