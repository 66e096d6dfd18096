#pragma once
// The loop picture on Win32: a child window that paints, with GDI, the layout
// the window logic makes of a LogPicture (window/picture_view.h) at its own
// size, and shows the tip of what lies under the pointer in a tooltip.

#include <windows.h>

#include <optional>
#include <string>

#include "window/picture_view.h"

class PicturePanel {
public:
    // Creates the panel as a child of `parent`; its texts in `font` (not owned).
    PicturePanel(HINSTANCE instance, HWND parent, HFONT font);
    ~PicturePanel();
    PicturePanel(const PicturePanel&) = delete;
    PicturePanel& operator=(const PicturePanel&) = delete;

    HWND Handle() const { return handle_; }

    // Shows `picture`, laid out now and again whenever the panel's size changes.
    void ShowPicture(const vemto::LogPicture& picture);

    // The layout as last made.
    const vemto::PictureDrawing& Drawing() const { return drawing_; }

    // The tip the tooltip shows: the one under the pointer, empty where there is none.
    const std::wstring& Tip() const { return tip_; }

    // Draws the layout on `dc` (its client area's origin at the DC's).
    void Paint(HDC dc) const;

    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void LayOut();
    void FollowPointer(int x, int y);

    HWND handle_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    vemto::LogPicture picture_;
    vemto::PictureDrawing drawing_;
    std::wstring tip_;  // the tooltip's text: the tip under the pointer
};
