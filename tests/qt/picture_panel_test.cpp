// The loop picture's panel in the Qt window: what it paints, its tips, and
// its texts within the panel in either language.
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <memory>

#include <gtest/gtest.h>

#include "qt/vemto_main.h"
#include "tests/support/language_guard.h"
#include "tests/support/picture_log.h"
#include "tests/support/test_support.h"

namespace {

using vemto::testing::kBodyMs;
using vemto::testing::kLoopStartMs;

// A found loop whose end lies exactly one body after its start, so a test can look up the loop's
// end as kLoopStartMs + kBodyMs.
vemto::PictureAnswer LoopAnswer() {
    vemto::PictureAnswer answer;
    answer.kind = vemto::AnswerKind::Loop;
    answer.startMs = kLoopStartMs;
    answer.endMs = kLoopStartMs + kBodyMs;
    // The longest reasons a loop has: a start moved back by the notes.
    vemto::LoopWhy why;
    why.rule = vemto::LoopRule::WholeBody;
    // Start and end both move back by 3000 ms, so the body stays kBodyMs long. The values moved to
    // must equal startMs and endMs above, or the reasons would contradict the answer.
    why.moves.push_back({vemto::LoopRule::NotesRepeatEarlier, kLoopStartMs + 3000, kLoopStartMs,
                         kLoopStartMs + kBodyMs + 3000, kLoopStartMs + kBodyMs});
    answer.why = why;
    return answer;
}

// A repetition that gives no loop: it begins at kLoopStartMs and breaks 120 ms after one whole
// body has passed, hence atMs = fromMs + bodyMs + 120.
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
    // A refused candidate with the same start and body gives the reasons one more entry to put
    // into words.
    why.refused.push_back({vemto::LoopRule::ByteLoopAfterTheMusic, vemto::Hearing::Bytes, kLoopStartMs, kBodyMs});
    answer.why = why;
    return answer;
}

// Members are built in the order declared and destroyed in reverse. The guard therefore comes
// before the window is built, and the window is gone before the directory of its settings file and
// the guard.
struct PictureWindow {
    explicit PictureWindow(vemto::Language language) : guard(language) {
        window = std::make_unique<TVEMTO_MAIN>(nullptr, QString::fromStdString((settings / "vemto_gui.ini").string()));
        window->show();
        // Handles the events posted by show() before a test measures or grabs the panel.
        QCoreApplication::processEvents();
    }
    vemto::testing::LanguageGuard guard;
    vemto::testing::TempDir settings;
    std::unique_ptr<TVEMTO_MAIN> window;
};

// Gives an opaque QColor, which can be compared directly with what QImage::pixelColor returns.
QColor Colour(vemto::PictureColour colour) {
    const vemto::Rgb rgb = vemto::ColourOf(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The panel paints the marks and moments where the layout puts them, and a
// tooltip event over a mark shows that mark's tip.
TEST(PicturePanel, PaintsTheLayoutAndShowsTheTipUnderThePointer) {
    PictureWindow shown(vemto::Language::Japanese);
    PicturePanel& panel = *shown.window->PICTURE;
    shown.window->ShowPicture(vemto::BuildLogPicture(vemto::testing::LoopingLog(), LoopAnswer()));
    QCoreApplication::processEvents();
    const QImage image = panel.grab().toImage();
    // The probes below use layout coordinates as image coordinates, which holds only while one
    // widget pixel is one image pixel. A scaled grab stops the test here.
    ASSERT_EQ(image.width(), panel.width());
    int marks = 0;
    for (const vemto::DrawnRect& rect : panel.Drawing().rects) {
        if (rect.role != vemto::PieceRole::Mark) continue;
        ++marks;
        const auto& lines = panel.Drawing().lines;  // moment lines lie over the marks
        // A moment line starting at the mark's left column would be painted over the very pixel
        // probed below, so such a mark is not compared.
        if (std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.x1 == rect.x; })) continue;
        EXPECT_EQ(image.pixelColor(rect.x, rect.y + rect.height / 2), Colour(rect.colour)) << rect.ms;
    }
    // Without this, a layout with no marks would pass the loop above with nothing looked at.
    EXPECT_GT(marks, 0);
    const vemto::DrawnRect* mark = nullptr;
    for (const vemto::DrawnRect& rect : panel.Drawing().rects) {
        // Picks the mark at the loop's end, a moment LoopAnswer sets, so the pointer position need
        // not be written as fixed pixels.
        if (rect.role == vemto::PieceRole::Mark && rect.ms == kLoopStartMs + kBodyMs) mark = &rect;
    }
    ASSERT_NE(mark, nullptr);
    const QPoint at(mark->x, mark->y + mark->height / 2);
    // The event carries the point twice, in panel and in screen coordinates. sendEvent delivers it
    // before returning, so the tip can be read straight afterwards.
    QHelpEvent help(QEvent::ToolTip, at, panel.mapToGlobal(at));
    QCoreApplication::sendEvent(&panel, &help);
    EXPECT_EQ(QToolTip::text().toStdU16String(), vemto::HoverTip(panel.Drawing(), at.x(), at.y()).value());
    EXPECT_NE(QToolTip::text().indexOf(QStringLiteral("0:03.000")), -1) << QToolTip::text().toStdString();
    // The tooltip is shared by the whole application, so it must not stay up for the next test.
    QToolTip::hideText();
}

// Every text of a loop's and of a broken repetition's picture lies whole
// inside the panel, and no two on one line overlap, in either language.
TEST(PicturePanel, EveryTextFitsInEitherLanguage) {
    for (const vemto::Language language : {vemto::Language::Japanese, vemto::Language::English}) {
        PictureWindow shown(language);
        PicturePanel& panel = *shown.window->PICTURE;
        // One window shows both pictures in turn, so the second must fit after the first has been
        // shown. Only the layout is read here, not pixels.
        for (const vemto::PictureAnswer& answer : {LoopAnswer(), BreaksAnswer()}) {
            shown.window->ShowPicture(vemto::BuildLogPicture(vemto::testing::LoopingLog(), answer));
            // Started afresh for each picture, since texts of different pictures may well share a
            // place.
            std::vector<std::pair<QRect, QString>> boxes;
            for (const vemto::DrawnText& text : panel.Drawing().texts) {
                const QString words = QString::fromStdU16String(text.text);
                const int width = panel.fontMetrics().horizontalAdvance(words);
                // The layout's x is the text's left edge, centre or right edge, depending on its
                // alignment. A text 40 pixels wide at x = 100 starts at 100, 80 or 60.
                const int left = text.align == vemto::TextAlign::Left     ? text.x
                                 : text.align == vemto::TextAlign::Centre ? text.x - width / 2
                                                                          : text.x - width;
                const QRect box(left, text.y, width, vemto::kPictureTextHeight);
                EXPECT_TRUE(panel.rect().contains(box)) << words.toStdString();
                // A box joins the list only after its own check, so each pair is tested once and
                // no box meets itself. Boxes that merely touch pass: one covering columns 100 to
                // 139 does not intersect one starting at 140.
                for (const auto& [other, otherWords] : boxes) {
                    EXPECT_FALSE(other.intersects(box)) << words.toStdString() << " / " << otherWords.toStdString();
                }
                boxes.emplace_back(box, words);
            }
            EXPECT_GT(boxes.size(), 3u);
        }
    }
}

}  // namespace
