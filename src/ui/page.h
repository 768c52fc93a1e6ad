#pragma once
// What the main window calls on a page. A page widget also derives from Page; widgets that do
// not are shown as they are and searched through their first visible line edit.

#include <QString>

class Page {
public:
    virtual ~Page() = default;
    // The page was brought forward by navigation (by name or index; a sidebar click shows it
    // as it is). Pages whose data changes behind them re-read it here.
    virtual void shown() {}
    // A keyword from outside (the assistant, a dashboard shortcut): the page shows what
    // matches it as if the user had typed it into the page's own search box.
    virtual void search(const QString& keyword) { (void)keyword; }
    // Reads the page's data (and the session values it shows) again.
    virtual void refresh() {}
};
