#pragma once

#include <QString>

// Program version, shown as "V" + version.
inline const QString SYS_VERSION = QStringLiteral(HLT_VERSION);
