#pragma once
// The picture of the assistant 知禾: "zhihe_logo.png" from the program's resource folder, else
// the default logo, else a coloured disc with the persona's last character. Scaled circular
// images are made once per size for the whole process (window thread only).

#include <QPixmap>

// The persona's name and the character drawn when there is no picture.
extern const QString PERSONA_NAME;
QString persona_initial();

// The picture as found, unscaled; null when there is none.
QPixmap avatar_source();

// The picture scaled to `size` × `size` and clipped to a circle (or the coloured disc).
QPixmap circular_avatar(int size);
