#pragma once
// The tab "📖 使用说明" of "知禾智库": what the assistant answers and how to ask it (static).

class QWidget;

QWidget* create_usage_tab(QWidget* parent);
