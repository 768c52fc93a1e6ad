#pragma once
// The info page of a custom module listed under 应用中心: its icon, name and description.

#include "core/custom_modules.h"

#include <QWidget>

class CustomModulePage : public QWidget {
    Q_OBJECT

public:
    explicit CustomModulePage(const CustomModule& module, QWidget* parent = nullptr);
};
