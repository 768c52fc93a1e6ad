#pragma once
// The main window's page stack and the pages it holds by name: the home page, one page per
// register module and per custom module, and the catalogue's pages. Pages are built by the
// page factory with the window's application context.

#include <QMap>
#include <QStackedWidget>
#include <QStringList>

class AppContext;

class PageHost : public QStackedWidget {
    Q_OBJECT

public:
    PageHost(AppContext& context, QWidget* parent = nullptr);

    QWidget* home_page = nullptr;
    QMap<QString, QWidget*> module_pages;         // by module name
    QMap<QString, QWidget*> custom_module_pages;  // by custom module name
    QMap<QString, QWidget*> system_pages;         // catalogue pages by key

    void create_home_page(const QString& sys_name);
    void create_custom_module_pages();
    // The catalogue pages built with the window, in catalogue order; a page that fails is
    // printed and left out.
    void create_catalogue_pages();
    // The page of a register module, built and added when it has none yet; null when the
    // module is unknown or its page fails (printed).
    QWidget* ensure_module_page(const QString& name);
    // A catalogue page built on first use; null when it is not available (also an
    // administrator's page in a sub-account's window). Throws what the page's constructor
    // throws.
    QWidget* ensure_catalogue_page(const QString& key);

    // The page registered under a name (home, module, custom module, catalogue key or alias).
    QWidget* page_for_name(const QString& name) const;
    // The name a page is registered under; empty for other widgets.
    QString name_of(QWidget* page) const;

private:
    AppContext& m_context;
};
