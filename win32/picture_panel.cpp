/*
 * Hosts the loop picture in a child window: the picture is laid out for the client size when it is
 * set or the size changes, and painting replays that stored layout. Messages reach the object
 * through a pointer kept in the window's user data, and are handled while the object's handle
 * matches the window. The tooltip holds no text of its own: pointer moves change the stored tip,
 * and the tooltip asks the panel for it. A new picture or size must rebuild the layout before the
 * window is invalidated, or the old one is painted.
 */
#include "win32/picture_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr wchar_t kPictureClass[] = L"TVemtoPicture";
// The tooltip knows its tool by window and id together, so adding the tool and moving its
// rectangle later must name the same pair.
constexpr UINT_PTR kToolId = 1;

COLORREF ColourRef(vemto::PictureColour colour) {
    const vemto::Rgb rgb = vemto::ColourOf(colour);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// Messages sent during creation find no handle stored in the object yet and get the default
// handling, which is why the constructor lays out by itself. After the destructor has cleared the
// pointer, messages take the same way.
LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* panel = reinterpret_cast<PicturePanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel == nullptr || panel->Handle() != window) return DefWindowProcW(window, message, wParam, lParam);
    return panel->Dispatch(message, wParam, lParam);
}

// One brush and one pen per colour of the drawing, released together.
class GdiColours {
public:
    GdiColours() {
        for (size_t i = 0; i < brushes_.size(); ++i) {
            brushes_[i] = CreateSolidBrush(ColourRef(vemto::PictureColour(i)));
            pens_[i] = CreatePen(PS_SOLID, 1, ColourRef(vemto::PictureColour(i)));
        }
    }
    ~GdiColours() {
        for (size_t i = 0; i < brushes_.size(); ++i) {
            DeleteObject(brushes_[i]);
            DeleteObject(pens_[i]);
        }
    }
    GdiColours(const GdiColours&) = delete;
    GdiColours& operator=(const GdiColours&) = delete;
    HBRUSH Brush(vemto::PictureColour colour) const { return brushes_[size_t(colour)]; }
    HPEN Pen(vemto::PictureColour colour) const { return pens_[size_t(colour)]; }

private:
    // The count comes from Seam, so Seam must stay the last colour: one added after it would index
    // past both arrays.
    static constexpr size_t kColours = size_t(vemto::PictureColour::Seam) + 1;
    std::array<HBRUSH, kColours> brushes_{};
    std::array<HPEN, kColours> pens_{};
};

// A text box reaching far enough either way from its anchor for any line.
constexpr int kTextReach = 4096;

// The anchor becomes the box's left edge, middle or right edge. For x = 300 the box spans 300 to
// 4396, -1748 to 2348, or -3796 to 300, and DrawTextW aligns the text inside it.
RECT TextBox(const vemto::DrawnText& text) {
    const int left = text.align == vemto::TextAlign::Left     ? text.x
                     : text.align == vemto::TextAlign::Centre ? text.x - kTextReach / 2
                                                              : text.x - kTextReach;
    return RECT{left, text.y, left + kTextReach, text.y + vemto::kPictureTextHeight};
}

// DT_NOPREFIX keeps an ampersand in the text as a character; DT_VCENTER takes effect only together
// with DT_SINGLELINE.
UINT TextFormat(vemto::TextAlign align) {
    const UINT horizontal = align == vemto::TextAlign::Left     ? DT_LEFT
                            : align == vemto::TextAlign::Centre ? DT_CENTER
                                                                : DT_RIGHT;
    return horizontal | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
}

}  // namespace

PicturePanel::PicturePanel(HINSTANCE instance, HWND parent, HFONT font) : font_(font) {
    WNDCLASSEXW picture{};
    picture.cbSize = sizeof picture;
    picture.lpfnWndProc = PictureProc;
    picture.hInstance = instance;
    picture.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    picture.lpszClassName = kPictureClass;
    RegisterClassExW(&picture);  // fails harmlessly when already registered
    // Created with no size: the parent's layout moves it into place, and the WM_SIZE that follows
    // lays the picture out again. `this` travels as the creation parameter to the window
    // procedure.
    handle_ = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, instance, this);
    if (handle_ == nullptr) throw std::runtime_error("the picture panel could not be created");

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr, instance,
                               nullptr);
    if (tooltip_ != nullptr) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // With TTF_SUBCLASS the tooltip watches the panel's mouse messages itself, so the panel
        // need not relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = handle_;
        tool.uId = kToolId;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // Setting a width also lets the tooltip break its text into several lines.
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    LayOut();
}

PicturePanel::~PicturePanel() {
    if (tooltip_ != nullptr) DestroyWindow(tooltip_);
    if (handle_ != nullptr) {
        // Cleared first, so that the messages DestroyWindow sends do not reach an object being
        // destroyed. If the parent took the window down earlier, both handles are null here and
        // nothing is done.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void PicturePanel::ShowPicture(const vemto::LogPicture& picture) {
    // Kept as a copy, because later size changes lay the same picture out again.
    picture_ = picture;
    LayOut();
    InvalidateRect(handle_, nullptr, FALSE);
}

void PicturePanel::LayOut() {
    RECT client{};
    GetClientRect(handle_, &client);
    drawing_ = vemto::DrawPicture(picture_, vemto::PictureBox{client.right - client.left, client.bottom - client.top, 0, 64});
    if (tooltip_ == nullptr) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = handle_;
    tool.uId = kToolId;
    tool.rect = client;
    // The tool's rectangle does not follow the window: after widening from 400 to 600 pixels, no
    // tip would show right of 400 without this.
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Rectangles, lines and texts are drawn in this order, so that later ones lie over earlier ones.
// The DC may be the caller's own (WM_PRINTCLIENT), so its pen and font are put back.
void PicturePanel::Paint(HDC dc) const {
    const GdiColours colours;
    RECT whole{0, 0, drawing_.width, drawing_.height};
    FillRect(dc, &whole, colours.Brush(vemto::PictureColour::Background));
    for (const vemto::DrawnRect& r : drawing_.rects) {
        // FillRect leaves out the right and bottom edges, so x 10 with width 5 fills columns 10 to
        // 14.
        RECT area{r.x, r.y, r.x + r.width, r.y + r.height};
        FillRect(dc, &area, colours.Brush(r.colour));
    }
    const HGDIOBJ oldPen = SelectObject(dc, colours.Pen(vemto::PictureColour::Grid));
    for (const vemto::DrawnLine& l : drawing_.lines) {
        SelectObject(dc, colours.Pen(l.colour));
        MoveToEx(dc, l.x1, l.y1, nullptr);
        // A line from (10, 5) to (20, 5) is drawn to (21, 5), so that column 20 is painted too.
        // The added pixel expects ends given left to right and top to bottom.
        LineTo(dc, l.x2 + (l.x1 == l.x2 ? 0 : 1), l.y2 + (l.y1 == l.y2 ? 0 : 1));  // LineTo leaves out its end
    }
    // The pen must leave the DC before `colours` is destroyed, as GDI does not delete a pen that
    // is still selected.
    SelectObject(dc, oldPen);
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    for (const vemto::DrawnText& t : drawing_.texts) {
        SetTextColor(dc, ColourRef(t.colour));
        RECT box = TextBox(t);
        const std::wstring text = Wide(t.text);
        DrawTextW(dc, text.c_str(), int(text.size()), &box, TextFormat(t.align));
    }
    SelectObject(dc, oldFont);
}

void PicturePanel::FollowPointer(int x, int y) {
    const auto tip = vemto::HoverTip(drawing_, x, y);
    const std::wstring now = tip ? Wide(*tip) : std::wstring();
    // An unchanged tip is left alone; otherwise the tooltip would be hidden at each mouse move
    // over the same spot.
    if (now == tip_ || tooltip_ == nullptr) return;
    tip_ = now;
    // The tooltip asks for its text again (TTN_GETDISPINFO) when it shows next.
    SendMessageW(tooltip_, TTM_POP, 0, 0);
    SendMessageW(tooltip_, TTM_UPDATE, 0, 0);
}

LRESULT PicturePanel::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            LayOut();
            InvalidateRect(handle_, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole client area
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(handle_, &paint);
            // Drawn off screen first, so that the picture does not flicker.
            const HDC buffer = CreateCompatibleDC(dc);
            // Made from `dc`, not `buffer`: a new memory DC holds a monochrome bitmap, and one
            // compatible with it would lose the colours. A size of at least 1 by 1 covers a panel
            // not yet sized.
            const HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(drawing_.width, 1), std::max(drawing_.height, 1));
            const HGDIOBJ old = SelectObject(buffer, bitmap);
            Paint(buffer);
            BitBlt(dc, 0, 0, drawing_.width, drawing_.height, buffer, 0, 0, SRCCOPY);
            // The bitmap has to be selected out of the DC before it can be deleted.
            SelectObject(buffer, old);
            DeleteObject(bitmap);
            DeleteDC(buffer);
            EndPaint(handle_, &paint);
            return 0;
        }
        case WM_NCDESTROY: {
            // Destroyed with its parent: nothing left to destroy (the tooltip, owned by it, went first).
            const HWND window = handle_;
            handle_ = nullptr;
            tooltip_ = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_MOUSEMOVE:
            // The casts to short keep coordinates left of or above the client area negative:
            // 0xFFFF is -1, not 65535.
            FollowPointer(short(LOWORD(lParam)), short(HIWORD(lParam)));
            return 0;
        case WM_NOTIFY: {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            if (info->hdr.hwndFrom != tooltip_ || info->hdr.code != TTN_GETDISPINFOW) break;
            // The tooltip reads through this pointer after the handler has returned, so it must
            // point into the member and not into a temporary. An empty tip shows no tooltip.
            info->lpszText = tip_.data();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}
