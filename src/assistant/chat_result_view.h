#pragma once
// A structured answer of the assistant as the chat shows it: title and message, candidate
// buttons, statistic cards, the certificate card, the cross-query cards with their exports,
// the person grid, the household card, tag badges, family members, moved-out children,
// family relations, the ID card with its photos and the jump buttons. Every ID and phone
// number shown is masked according to the setting read at the moment it is shown.

#include "assistant/query_result.h"

#include <QVariant>
#include <functional>

class QVBoxLayout;
class QWidget;

// What the answer's buttons ask of the window.
struct ResultActions {
    std::function<void(const QString&)> ask;  // a candidate's name as a new question
    std::function<void(const QVariant&)> open_resident;
    std::function<void(const QString& page, const QString& keyword)> jump;
};

// The most cross-query persons shown as cards; the exports hold them all.
constexpr int CROSS_QUERY_CARDS = 100;

// Adds the answer's parts, in order and only those that apply, to `column`.
void render_query_result(const assistant::QueryResult& result, QVBoxLayout* column,
                         QWidget* owner, const ResultActions& actions);
