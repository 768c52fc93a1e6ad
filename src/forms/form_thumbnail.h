#pragma once
// Small pictures of attached files, and the look of their buttons, for the fill dialog's strips
// and the record view.
#include <QPixmap>
#include <QString>

struct FormThumbnail {
    enum class State { Ok, Missing, Broken };
    State state = State::Missing;
    QPixmap pixmap;  // when Ok: the picture within SIDE × SIDE, proportions kept
};
// Decodes only what the thumbnail needs (a large photo is read scaled down).
FormThumbnail load_form_thumbnail(const QString& path, int side);
// A light, unpadded button: the picture or the short state text fills it (the program's
// coloured, padded buttons would leave no room for either).
QString form_file_button_style();
