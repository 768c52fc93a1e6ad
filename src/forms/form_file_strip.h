#pragma once
// The fill dialog's input of an image or video field: a count, "+ 添加图片" / "+ 添加视频" and a
// horizontal strip of the attached files, each with "× 删除".
#include "forms/form_store.h"

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

class FormFileStrip : public QWidget {
    Q_OBJECT

public:
    FormFileStrip(const FormField& field, const QStringList& references, QWidget* parent = nullptr);
    const QStringList& references() const { return m_references; }
    bool is_video() const { return m_video; }
    QLabel* count_label() const { return m_count; }

    // Copies FILES into the files folder and attaches them; a failed copy is told and the
    // others go on.
    void add_files(const QStringList& files);
    void remove_file(int index);
    // A missing file is told; a picture opens in the preview, a video in the desktop's player.
    void open_file(int index);

private:
    void choose_files();
    void rebuild();

    FormField m_field;
    bool m_video = false;
    QStringList m_references;
    QLabel* m_count = nullptr;
    QHBoxLayout* m_items = nullptr;
};
