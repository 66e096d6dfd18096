// The loop picture's panel in the Win32 window: what GDI paints, the tip the
// tooltip shows under the pointer, and its texts within the panel in either
// language.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/language_guard.h"
#include "tests/support/picture_log.h"
#include "tests/support/test_support.h"
#include "win32/vemto_main.h"

namespace {

using vemto::testing::kBodyMs;
using vemto::testing::kLoopStartMs;

// A loop answer whose reasons include one move. The start goes from kLoopStartMs + 3000 back to
// kLoopStartMs and the end moves by the same 3000 ms, so the loop length stays kBodyMs.
vemto::PictureAnswer LoopAnswer() {
    vemto::PictureAnswer answer;
    answer.kind = vemto::AnswerKind::Loop;
    answer.startMs = kLoopStartMs;
    answer.endMs = kLoopStartMs + kBodyMs;
    // The longest reasons a loop has: a start moved back by the notes.
    vemto::LoopWhy why;
    why.rule = vemto::LoopRule::WholeBody;
    why.moves.push_back({vemto::LoopRule::NotesRepeatEarlier, kLoopStartMs + 3000, kLoopStartMs,
                         kLoopStartMs + kBodyMs + 3000, kLoopStartMs + kBodyMs});
    answer.why = why;
    return answer;
}

// The no-loop counterpart: the repetition starts at kLoopStartMs and breaks 120 ms after one whole
// kBodyMs. Its reasons carry both a choice made by notes and a refused byte loop, so the picture
// has more than one reason to put into words.
vemto::PictureAnswer BreaksAnswer() {
    vemto::PictureAnswer answer;
    answer.kind = vemto::AnswerKind::NoLoop;
    answer.reason = vemto::NoLoopKind::Breaks;
    answer.fromMs = kLoopStartMs;
    answer.atMs = kLoopStartMs + kBodyMs + 120;
    answer.bodyMs = kBodyMs;
    vemto::LoopWhy why;
    why.foundBy = vemto::Hearing::Notes;
    why.choice = vemto::LoopRule::NotesWhereBytesFindNone;
    why.rule = vemto::LoopRule::OtherMusicThenSilence;
    why.refused.push_back({vemto::LoopRule::ByteLoopAfterTheMusic, vemto::Hearing::Bytes, kLoopStartMs, kBodyMs});
    answer.why = why;
    return answer;
}

// Member order matters here. The guard sets the language before the constructor body builds the
// form, and the form needs the temporary directory for its ini path. Destruction runs the other
// way: the form goes first, while its directory and language still stand.
struct PictureWindow {
    explicit PictureWindow(vemto::Language language) : guard(language) {
        form = std::make_unique<TVEMTO_MAIN>(GetModuleHandleW(nullptr), L"vemto_GUI v0.05",
                                             (settings / "vemto_gui.ini").wstring());
    }
    vemto::testing::LanguageGuard guard;
    vemto::testing::TempDir settings;
    std::unique_ptr<TVEMTO_MAIN> form;
};

// The panel's client area as WM_PRINTCLIENT paints it into a bitmap.
class Painted {
public:
    // Takes its size from the drawing the panel holds at that moment, so ShowPicture has to run
    // before a Painted is made.
    explicit Painted(const PicturePanel& panel) : width_(panel.Drawing().width), height_(panel.Drawing().height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        // A negative height asks for a top-down bitmap, whose first row in memory is the top one.
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        // SendMessageW returns after the panel has handled the message, so the pixels can be read
        // as soon as the constructor ends.
        SendMessageW(panel.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    ~Painted() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    HDC Dc() const { return dc_; }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

COLORREF Colour(vemto::PictureColour colour) {
    const vemto::Rgb rgb = vemto::ColourOf(colour);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

TEST(Win32PicturePanel, PaintsTheLayoutAndTipsWhatLiesUnderThePointer) {
    PictureWindow shown(vemto::Language::Japanese);
    PicturePanel& panel = *shown.form->PICTURE;
    shown.form->ShowPicture(vemto::BuildLogPicture(vemto::testing::LoopingLog(), LoopAnswer()));
    // Painted once, after ShowPicture; the pixel checks below all read this one image.
    const Painted painted(panel);
    const auto& lines = panel.Drawing().lines;
    int marks = 0;
    for (const vemto::DrawnRect& rect : panel.Drawing().rects) {
        if (rect.role != vemto::PieceRole::Mark) continue;
        ++marks;
        // A line drawn at the mark's own left edge may cover the sampled pixel, so such a mark is
        // left to the line check further down.
        if (std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.x1 == rect.x; })) continue;
        EXPECT_EQ(painted.At(rect.x, rect.y + rect.height / 2), Colour(rect.colour)) << rect.ms;
    }
    // A drawing without marks would pass the loop above unnoticed; this makes it fail.
    EXPECT_GT(marks, 0);
    for (const vemto::DrawnLine& line : lines) {
        EXPECT_EQ(painted.At(line.x1, (line.y1 + line.y2) / 2), Colour(line.colour)) << line.ms;
    }
    for (const vemto::DrawnRect& rect : panel.Drawing().rects) {
        if (rect.role != vemto::PieceRole::Mark || rect.ms != kLoopStartMs + kBodyMs) continue;
        const int x = rect.x, y = rect.y + rect.height / 2;
        // The pointer position travels as client coordinates, x in the low word and y in the high
        // word.
        SendMessageW(panel.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        const auto expected = vemto::HoverTip(panel.Drawing(), x, y).value();
        // HoverTip gives the text expected at the same point. wchar_t holds 16 bits on Windows, so
        // copying unit by unit keeps the UTF-16 text intact.
        EXPECT_EQ(panel.Tip(), std::wstring(expected.begin(), expected.end()));
        EXPECT_NE(panel.Tip().find(L"0:03.000"), std::wstring::npos);
    }
    // The last pixel of the client area, at the bottom right, has nothing to explain, so moving
    // there must empty the tip.
    SendMessageW(panel.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(panel.Drawing().width - 1, panel.Drawing().height - 1));
    EXPECT_EQ(panel.Tip(), L"");
}

// Every text of a loop's and of a broken repetition's picture lies whole
// inside the panel with the form's font, and no two on one line overlap, in
// either language.
TEST(Win32PicturePanel, EveryTextFitsInEitherLanguage) {
    for (const vemto::Language language : {vemto::Language::Japanese, vemto::Language::English}) {
        PictureWindow shown(language);
        PicturePanel& panel = *shown.form->PICTURE;
        // GetTextExtentPoint32W measures with the font selected into the device context, so the
        // list's font is fetched here and selected before measuring.
        const HFONT font = reinterpret_cast<HFONT>(SendMessageW(shown.form->LIST, WM_GETFONT, 0, 0));
        for (const vemto::PictureAnswer& answer : {LoopAnswer(), BreaksAnswer()}) {
            shown.form->ShowPicture(vemto::BuildLogPicture(vemto::testing::LoopingLog(), answer));
            const Painted painted(panel);
            const HGDIOBJ old = SelectObject(painted.Dc(), font);
            std::vector<RECT> boxes;
            for (const vemto::DrawnText& text : panel.Drawing().texts) {
                const std::wstring words(text.text.begin(), text.text.end());
                SIZE size{};
                GetTextExtentPoint32W(painted.Dc(), words.c_str(), int(words.size()), &size);
                // Turns the anchor x into a left edge. For x = 200 and a width of 60 that gives
                // 200 for left, 170 for centred and 140 for right alignment.
                const int left = text.align == vemto::TextAlign::Left     ? text.x
                                 : text.align == vemto::TextAlign::Centre ? text.x - size.cx / 2
                                                                          : text.x - size.cx;
                const RECT box{left, text.y, left + size.cx, text.y + vemto::kPictureTextHeight};
                EXPECT_GE(box.left, 0) << vemto::ToUtf8(text.text);
                EXPECT_LE(box.right, panel.Drawing().width) << vemto::ToUtf8(text.text);
                EXPECT_LE(box.bottom, panel.Drawing().height) << vemto::ToUtf8(text.text);
                for (const RECT& other : boxes) {
                    RECT overlap{};
                    // IntersectRect reports an overlap when the common area is not empty, so a box
                    // ending at 100 and another starting at 100 pass.
                    EXPECT_FALSE(IntersectRect(&overlap, &other, &box)) << vemto::ToUtf8(text.text);
                }
                // Added after the comparison, so that a box is not tested against itself.
                boxes.push_back(box);
            }
            // The form's font leaves the device context before Painted's destructor deletes that
            // context.
            SelectObject(painted.Dc(), old);
            EXPECT_GT(boxes.size(), 3u);
        }
    }
}

}  // namespace
