#pragma once
// The loop picture on Qt: a widget that paints the layout the window logic
// makes of a LogPicture (window/picture_view.h) at its own size, and shows the
// tip of what lies under the pointer.

#include <QWidget>

#include "window/picture_view.h"

class PicturePanel final : public QWidget {
    Q_OBJECT

public:
    explicit PicturePanel(QWidget* parent = nullptr);

    // Shows `picture`, laid out now and again whenever the panel's size changes.
    void ShowPicture(const vemto::LogPicture& picture);

    // The layout as last painted.
    const vemto::PictureDrawing& Drawing() const { return drawing_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    vemto::LogPicture picture_;
    vemto::PictureDrawing drawing_;
};
