/*
 * Drives the main window through Qt events and checks what its widgets show and which files end up
 * on disk. Fixture tests start with a fresh window whose settings file lies in a temporary folder,
 * so no option leaks from one test to the next. A typical test sets panel options, sends a
 * drag-enter and a drop, lets the event loop run the queued work, then reads the list's rows, the
 * picture's lines or the folder's names. Options therefore have to be set before the drop, and
 * results read after events have run. The settings are saved by close() and read by the
 * constructor, so the restoring tests close one window and build another on the same path.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "qt/vemto_main.h"
#include "cli/vemto_command.h"
#include "tests/support/form_expectations.h"
#include "tests/support/language_guard.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace {

using vemto::testing::RepeatingSong;
using vemto::testing::S98Builder;
using vemto::testing::TempDir;
using vemto::testing::WriteBytes;

// Copies the rows from top to bottom, so rows added later do not change the result. Row 0 of a new
// window is the hint, which is why tests look for the first dropped file's name at index 1.
std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

// Delivers a real drag-enter and drop of `urls` to the window, then lets the
// queued handling run. Returns whether the window accepted the drop.
bool DropUrls(TVEMTO_MAIN& window, const QList<QUrl>& urls) {
    // The drag and drop events keep only a pointer to the mime data, so it is declared first and
    // outlives both.
    QMimeData mime;
    mime.setUrls(urls);
    // Both events go straight to the window, with no lookup of the child under the point.
    const QPointF at(100, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // A refused drag-enter ends the gesture, as in a real drag: no drop is sent and nothing is
    // queued.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Acceptance is settled while the drop event is delivered, before a file is handled. The
    // result lines appear only during processEvents(), so callers may read the list once this
    // function has returned.
    const bool accepted = drop.isAccepted();
    QCoreApplication::processEvents();
    return accepted;
}

// Keeps the order of `paths`. The files need not exist: building a URL does not look at the disk,
// and some tests drop paths that name nothing.
bool DropFiles(TVEMTO_MAIN& window, const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    return DropUrls(window, urls);
}

// The same folder gives the same path each time, so a second window built with it reads what the
// first one saved.
QString SettingsPath(const TempDir& dir) { return QString::fromStdString((dir / "vemto_gui.ini").string()); }

// Holds a shown top-level window and the folder of its settings. The folder starts without a
// settings file, so each test begins with the form's defaults.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TVEMTO_MAIN>(nullptr, SettingsPath(settingsDir));
        window->show();
        // Lets the pending show and layout events run, so that geometry is settled before a test
        // measures it.
        QCoreApplication::processEvents();
    }
    void TearDown() override { window.reset(); }
    // Declared before the window: members are destroyed in reverse order, so the folder outlasts
    // the window that uses a file in it.
    TempDir settingsDir;
    std::unique_ptr<TVEMTO_MAIN> window;
};

TEST_F(MainWindowTest, FormGeometryTextsAndInitialState) {
    // The global pointer has to name the window just built.
    EXPECT_EQ(VEMTO_MAIN, window.get());
    EXPECT_EQ(window->windowTitle().toStdString(), "vemto_GUI v0.05");
    EXPECT_EQ(window->size(), QSize(469, 378 + 250));  // the form, and the loop picture under it
    EXPECT_EQ(window->Panel->geometry(), QRect(0, 0, 469, 113));
    // The three bands fill the height with no gap: the panel ends at 113, the list at 113 + 265 =
    // 378, the picture at 378 + 250 = 628.
    EXPECT_EQ(window->LIST->geometry(), QRect(0, 113, 469, 265));
    EXPECT_EQ(window->PICTURE->geometry(), QRect(0, 378, 469, 250));
    for (const auto& e : vemto::testing::kExpectedPanel) {
        // Looks the control up by its object name. The assertion stops the test on a missing one,
        // since the lines below dereference the pointer.
        auto* control = window->Panel->findChild<QWidget*>(QString::fromLatin1(e.name));
        ASSERT_NE(control, nullptr) << e.name;
        EXPECT_EQ(control->parentWidget(), window->Panel) << e.name;
        EXPECT_EQ(control->geometry(), QRect(e.left, e.top, e.width, e.height)) << e.name;
        // The table mixes check boxes and line edits. One of the two casts gives null, and the
        // other supplies the text to compare.
        const auto* box = qobject_cast<QCheckBox*>(control);
        const auto* edit = qobject_cast<QLineEdit*>(control);
        EXPECT_EQ((box ? box->text() : edit->text()).toStdString(), e.text) << e.name;
        // A line edit makes the left side false, so its table entry must say unchecked.
        EXPECT_EQ(box != nullptr && box->isChecked(), e.checked) << e.name;
        EXPECT_TRUE(control->isEnabled()) << e.name;
    }
    EXPECT_EQ(window->E_s->maxLength(), 32767);  // no limit beyond Qt's own
    EXPECT_EQ(window->E_s->validator(), nullptr);
    EXPECT_EQ(Items(window->LIST), std::vector<std::string>{vemto::testing::kExpectedHint});
    EXPECT_EQ(window->LIST->visualItemRect(window->LIST->item(0)).height(), 13);
    EXPECT_EQ(window->font().pixelSize(), 11);
}

// Each option box's caption is drawn whole inside the box's pinned geometry:
// the text's width, with the form's font and its fallbacks, against the room
// the style leaves beside the indicator.
void ExpectEveryCaptionFits(const TVEMTO_MAIN& window) {
    for (const auto& e : vemto::testing::kExpectedPanel) {
        auto* box = window.Panel->findChild<QCheckBox*>(QString::fromLatin1(e.name));
        // Line edits in the table have no caption and are passed over. That each named control
        // exists is checked by the form test above.
        if (box == nullptr) continue;
        QStyleOptionButton option;
        // initFrom() copies the box's rectangle, state and font metrics, but not its caption,
        // which is set by hand. The style works out the caption's room from that rectangle.
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const int width = box->fontMetrics().horizontalAdvance(box->text());
        EXPECT_LE(width, room.width()) << e.name << ": caption " << width << " px, room " << room.width() << " px";
    }
}

TEST_F(MainWindowTest, EveryCaptionFitsItsBox) { ExpectEveryCaptionFits(*window); }

// A window made in English shows English captions and hint, each caption whole
// in the same box.
TEST_F(MainWindowTest, InEnglishEveryCaptionIsEnglishAndFitsItsBox) {
    // The fixture's window was built before the language changed, so it is dropped. The guard
    // comes before the new window, which puts English in force while the constructor runs and
    // until that window is gone. TearDown() then resets an empty pointer, which does nothing.
    window.reset();
    vemto::testing::LanguageGuard english(vemto::Language::English);
    TVEMTO_MAIN english_window(nullptr, SettingsPath(settingsDir));
    english_window.show();
    QCoreApplication::processEvents();
    for (const auto& [name, caption] : vemto::testing::kExpectedEnglishCaptions) {
        auto* box = english_window.Panel->findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text().toStdString(), caption) << name;
    }
    EXPECT_EQ(Items(english_window.LIST), std::vector<std::string>{vemto::testing::kExpectedEnglishHint});
    EXPECT_EQ(english_window.windowTitle().toStdString(), "vemto_GUI v0.05");
    ExpectEveryCaptionFits(english_window);
}

TEST_F(MainWindowTest, TabOrderRunsFromTheListThroughThePanel) {
    const std::vector<QWidget*> expected = {window->LIST, window->C_s, window->C_l, window->E_s, window->E_l,
                                            window->C_c,  window->C_o, window->E_c, window->C_a, window->C_v,
                                            window->C_k, window->C_p};
    // Starts on the list, the first expected stop, so the loop begins at index 1 and checks the
    // eleven stops after it.
    QWidget* at = window->LIST;
    for (size_t i = 1; i < expected.size(); ++i) {
        // The focus chain also links widgets that cannot take focus, and the inner loop steps over
        // them. The chain is circular, so the walk cannot run off its end.
        at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus) at = at->nextInFocusChain();
        EXPECT_EQ(at, expected[i]) << "tab stop " << i << " is " << at->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, FirstShownCentredOnTheScreen) {
    const QRect area = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - area.center();
    // One pixel of slack, because the centre of a rectangle with an even side falls between two
    // pixels and is rounded.
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

TEST_F(MainWindowTest, FrameHasMinimizeAndSystemMenuButNoMaximize) {
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));  // sizeable
}

TEST_F(MainWindowTest, ResizingKeepsThePanelAndThePictureAndGivesTheRestToTheList) {
    // Only the list takes up the change in height: 750 - 113 - 250 = 387, so the picture starts at
    // 113 + 387 = 500.
    window->resize(700, 750);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Panel->geometry(), QRect(0, 0, 700, 113));
    EXPECT_EQ(window->LIST->geometry(), QRect(0, 113, 700, 387));
    EXPECT_EQ(window->PICTURE->geometry(), QRect(0, 500, 700, 250));
    EXPECT_EQ(window->PICTURE->Drawing().width, 700);  // the picture follows the window
    // A control inside the panel keeps its place and size when the panel grows wider.
    EXPECT_EQ(window->E_c->geometry(), QRect(376, 41, 33, 21));
}

TEST_F(MainWindowTest, SeveralFilesInOneDropInOrderWithTheirCandidates) {
    TempDir dir;
    WriteBytes(dir / "b.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    window->E_s->setText(QStringLiteral("9"));
    window->C_l->setChecked(true);
    window->E_l->setText(QStringLiteral("2"));
    // b.s98 is dropped before a.s98, so the expected rows tell the order of the drop from the
    // order of the alphabet.
    ASSERT_TRUE(DropFiles(*window, {dir / "b.s98", dir / "a.s98"}));
    // Each file adds five rows: its name, one for each of three candidates, and the count. With
    // the hint that makes 1 + 2 * 5 = 11.
    const std::vector<std::string> expected = {
        vemto::testing::kExpectedHint,
        "b.s98",
        "ループ候補位置を発見しました。b.s98.0000.s98ファイルとして出力します",
        "ループ候補位置を発見しました。b.s98.0001.s98ファイルとして出力します",
        "ループ候補位置を発見しました。b.s98.0002.s98ファイルとして出力します",
        "-> 3個所のループポイント候補が見つかりました",
        "a.s98",
        "ループ候補位置を発見しました。a.s98.0000.s98ファイルとして出力します",
        "ループ候補位置を発見しました。a.s98.0001.s98ファイルとして出力します",
        "ループ候補位置を発見しました。a.s98.0002.s98ファイルとして出力します",
        "-> 3個所のループポイント候補が見つかりました",
    };
    EXPECT_EQ(Items(window->LIST), expected);
    // Two dropped files and three candidate files for each: 2 + 2 * 3 = 8.
    EXPECT_EQ(dir.Names().size(), 8u);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.s98.0002.s98"));
    // Appending neither selects nor scrolls.
    EXPECT_TRUE(window->LIST->selectedItems().isEmpty());
    EXPECT_EQ(window->LIST->verticalScrollBar()->value(), 0);
}

TEST_F(MainWindowTest, AFileFullOfUnknownCommandsAddsAtMostAThousandAndOneLines) {
    TempDir dir;
    // Each of the 200000 bytes counts as an unknown command. The first 1000 get a line each, and
    // one more line gives the rest: 200000 - 1000 = 199000.
    WriteBytes(dir / "noise.s98", S98Builder::Version1().Raw(std::vector<uint8_t>(200000, 0x80)).Bytes());
    window->E_s->setText(QStringLiteral("1"));
    ASSERT_TRUE(DropFiles(*window, {dir / "noise.s98"}));
    const auto items = Items(window->LIST);
    // In order: the hint, the file's name, 1000 command lines, the line with the remaining count,
    // and the result, 1004 in all.
    ASSERT_EQ(items.size(), 1u + 1u + 1000u + 1u + 1u);
    // The commands fill rows 2 to 1001, so this is the last one listed by itself. The text ends in
    // the byte's value in hexadecimal.
    EXPECT_EQ(items[1001], "謎のコマンド80");
    EXPECT_EQ(items[1002], "謎のコマンドが他に199000個ありました");
    EXPECT_EQ(items.back(), "-> ループポイント検索時間設定が正しくありません");
}

TEST_F(MainWindowTest, NoTickedBoxShowsTheErrorBoxAndTouchesNothing) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    window->C_s->setChecked(false);
    std::string caption, text;
    int boxes = 0;
    bool modal = false, errorIcon = false, oneOk = false;
    // The error box is modal and runs its own event loop inside the drop, so DropFiles() does not
    // return until the box is closed. The timer fires within that loop, reads the box and accepts
    // it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is up find no modal widget and do nothing.
        if (box == nullptr) return;
        // Two files are dropped and one box is expected, so the refusal is for the whole drop and
        // not for each file.
        ++boxes;
        caption = box->windowTitle().toStdString();
        text = box->text().toStdString();
        modal = box->isModal() && box->parentWidget() == window.get();
        errorIcon = box->icon() == QMessageBox::Critical;
        oneOk = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
        box->accept();
    });
    closer.start(10);
    // b.s98 is never written to disk. The window still takes the drop, since the options are
    // judged after it has been accepted.
    ASSERT_TRUE(DropFiles(*window, {dir / "a.s98", dir / "b.s98"}));
    closer.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "エラー");
    EXPECT_EQ(text, "オプションは最低一つ以上選択してください");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(errorIcon);
    EXPECT_TRUE(oneOk);
    // The one row is the hint: not even a file name was added.
    EXPECT_EQ(window->LIST->count(), 1);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

TEST_F(MainWindowTest, OptionsAreReadAnewForEachFileOfOneDrop) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "b.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    // The start field keeps its default, "0", so the first file is refused, while the second finds
    // "9" there.
    window->C_l->setChecked(true);
    window->E_l->setText(QStringLiteral("2"));
    // The user types a start as soon as the first file's result shows.
    QObject::connect(window->LIST->model(), &QAbstractItemModel::rowsInserted, window.get(), [this] {
        // The third row is the first file's result, after the hint and the name. The slot runs
        // directly inside the insertion, so the new text is in place before the second file's
        // options are read. Read once for the whole drop, they would have both files refused.
        if (window->LIST->count() == 3) window->E_s->setText(QStringLiteral("9"));
    });
    ASSERT_TRUE(DropFiles(*window, {dir / "a.s98", dir / "b.s98"}));
    const auto items = Items(window->LIST);
    // The rows up to index 3 are read below, and the last one has to lie beyond them.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[1], "a.s98");
    EXPECT_EQ(items[2], "-> 検索位置は必ず指定してください");
    EXPECT_EQ(items[3], "b.s98");
    EXPECT_EQ(items.back(), "-> 3個所のループポイント候補が見つかりました");
}

TEST_F(MainWindowTest, ADropArrivingMeanwhileIsHandledWholeBeforeTheNextFile) {
    window->C_s->setChecked(false);
    window->C_o->setChecked(true);  // every file answers "0" without being read
    bool dropped = false;
    // A second drop arrives from the event loop, in the processing of events
    // before the first drop's second file, as a drop from the desktop would.
    QObject::connect(window->LIST->model(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        // Three rows mean the hint and the first file's name and result, so the first drop still
        // has a file to go. The flag keeps the second drop from being posted twice.
        if (dropped || window->LIST->count() != 3) return;
        dropped = true;
        // Posted rather than called, so the drop comes from the event loop after this slot has
        // returned and the list has finished inserting its row.
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                // Built inside the posted call because it has to be alive when the events are
                // sent, by which time the slot's own locals are gone.
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/second-1.s98")),
                              QUrl::fromLocalFile(QStringLiteral("/x/second-2.s98"))});
                QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window.get(), &enter);
                QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window.get(), &drop);
            },
            Qt::QueuedConnection);
    });
    // None of these paths has to exist, as no file is opened in this mode.
    ASSERT_TRUE(DropFiles(*window, {"/x/first-1.s98", "/x/first-2.s98"}));
    // A further round of events, so that anything still queued shows in the list before it is
    // compared.
    QCoreApplication::processEvents();
    // Both files of the second drop stand between the two of the first. Handling the drops
    // strictly one after the other would put first-2.s98 in second place.
    const std::vector<std::string> expected = {vemto::testing::kExpectedHint,
                                               "first-1.s98", "-> 0",
                                               "second-1.s98", "-> 0",
                                               "second-2.s98", "-> 0",
                                               "first-2.s98", "-> 0"};
    EXPECT_EQ(Items(window->LIST), expected);
}

TEST_F(MainWindowTest, ADropWithoutLocalFilesIsNotTaken) {
    // A URL alone is not enough; it has to name a local file.
    EXPECT_FALSE(DropUrls(*window, {QUrl(QStringLiteral("https://example.invalid/song.s98"))}));
    QMimeData text;
    // Plain text that reads like a file name carries no URL and is refused at the drag-enter.
    text.setText(QStringLiteral("song.s98"));
    QDragEnterEvent enter(QPoint(10, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(window->LIST->count(), 1);
}

TEST_F(MainWindowTest, FieldsDoNotTakeDroppedFiles) {
    // A QLineEdit accepts drops by default and would take one made over it before the window saw
    // it. Each field has to refuse, so that a file dropped there reaches the window.
    EXPECT_FALSE(window->E_s->acceptDrops());
    EXPECT_FALSE(window->E_l->acceptDrops());
    EXPECT_FALSE(window->E_c->acceptDrops());
    EXPECT_TRUE(window->acceptDrops());
}

// Runs the vemto command in-process.
std::string RunCommand(const std::vector<std::string>& args) {
    // Both streams are captured, but only the ordinary output is returned; error text and the exit
    // status are not compared.
    std::ostringstream out, err;
    vemto::RunVemto(args, out, err);
    return out.str();
}

// With C_a ticked a real drop writes what `vemto -a -o` writes, whatever the
// ordinary search's fields hold, and every line of the list is readable whole.
TEST_F(MainWindowTest, TheAutomaticModeWritesWhatTheCommandWrites) {
    TempDir dir;
    WriteBytes(dir / "song.s98", vemto::testing::TwoPassSong());
    // The command runs first and its two output files are kept in memory as the reference for the
    // drop.
    const std::string command = RunCommand({"-a", "-o", (dir / "song.s98").string()});
    const auto loopFile = vemto::testing::ReadBytes(dir / "song.s98.loop.s98");
    const auto log = vemto::testing::ReadBytes(dir / "song.s98.log");
    // An empty reference would let the comparison below succeed with no loop file written at all.
    ASSERT_FALSE(loopFile.empty());
    // The command's files are removed, so those read after the drop can only have been written by
    // the window.
    std::filesystem::remove(dir / "song.s98.loop.s98");
    std::filesystem::remove(dir / "song.s98.log");

    window->E_s->setText(QStringLiteral("0"));  // would be refused by the ordinary search
    window->C_a->setChecked(true);
    window->C_o->setChecked(true);
    ASSERT_TRUE(DropFiles(*window, {dir / "song.s98"}));
    const auto items = Items(window->LIST);
    std::string lines;
    // Starts after the hint and ends each row with a newline, which gives the rows the shape of
    // the command's output.
    for (size_t i = 1; i < items.size(); ++i) lines += items[i] + "\n";
    EXPECT_EQ(lines, command);
    EXPECT_EQ(vemto::testing::ReadBytes(dir / "song.s98.loop.s98"), loopFile);
    EXPECT_EQ(vemto::testing::ReadBytes(dir / "song.s98.log"), log);

    // The loop line is wider than the list: a horizontal scroll bar reaches its end, nothing is elided.
    QListWidgetItem* longest = window->LIST->item(2);
    const int textWidth = window->LIST->fontMetrics().horizontalAdvance(longest->text());
    // The checks that follow mean something only for a line wider than the visible area, so a
    // shorter one stops the test.
    ASSERT_GT(textWidth, window->LIST->viewport()->width());
    EXPECT_EQ(window->LIST->textElideMode(), Qt::ElideNone);
    EXPECT_GE(window->LIST->visualItemRect(longest).width(), textWidth);
    // The furthest scroll position plus the visible width is the right edge of what can be
    // reached, and it has to cover the text's end.
    EXPECT_GE(window->LIST->horizontalScrollBar()->maximum() + window->LIST->viewport()->width(), textWidth);
    // The height of one ordinary row: the long line has not been wrapped.
    EXPECT_EQ(window->LIST->visualItemRect(longest).height(), 13);
}

// The times of the moment lines the picture panel shows (loop start, cut ...).
std::vector<int64_t> ShownMoments(const TVEMTO_MAIN& window) {
    // Reads the drawing's list of lines rather than pixels, and keeps their order. The result is
    // empty when no picture is shown or when the picture marks no moment.
    std::vector<int64_t> moments;
    for (const vemto::DrawnLine& line : window.PICTURE->Drawing().lines) {
        if (line.role == vemto::PieceRole::Moment) moments.push_back(line.ms);
    }
    return moments;
}

// After a drop the panel shows the picture of its last file; selecting a line
// of an earlier file, any of its lines, shows that file's picture.
TEST_F(MainWindowTest, ThePictureIsTheLastFilesOrTheSelectedLinesFiles) {
    TempDir dir;
    WriteBytes(dir / "song.s98", vemto::testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    window->C_a->setChecked(true);
    const std::vector<int64_t> none;
    // Before the first drop there is nothing to mark.
    EXPECT_EQ(ShownMoments(*window), none);
    ASSERT_TRUE(DropFiles(*window, {dir / "song.s98", dir / "flat.s98"}));
    // hint | song.s98, loop found, result | flat.s98, reason, result
    ASSERT_EQ(window->LIST->count(), 7);
    // flat.s98 repeats nothing: its picture has no moment to mark.
    EXPECT_EQ(ShownMoments(*window), none);
    EXPECT_EQ(window->PICTURE->Drawing().width, window->PICTURE->width());
    // The moments of song.s98 in milliseconds, in drawing order; the comparison depends on that
    // order.
    const std::vector<int64_t> loop{2287, 14324};
    struct Case {
        int row;
        std::vector<int64_t> moments;
    };
    // Rows 1 to 3 belong to song.s98 and rows 4 to 6 to flat.s98. The order goes back and forth
    // between the files, so a picture that failed to change would be noticed. The hint in row 0
    // belongs to no file; visited after row 1, it leaves the loop's picture showing.
    const Case cases[] = {{2, loop}, {5, none}, {1, loop}, {0, loop}, {6, none}, {3, loop}};
    for (const Case& c : cases) {
        window->LIST->setCurrentRow(c.row);
        EXPECT_EQ(ShownMoments(*window), c.moments) << "row " << c.row;
    }
    // The picture follows the window's width.
    window->resize(window->width() + 100, window->height());
    // The new width reaches the picture through the layout, so events run first. The drawing is
    // then redone at 469 + 100 = 569 pixels and still marks the moments of row 3, the last one
    // selected.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->PICTURE->Drawing().width, window->width());
    EXPECT_EQ(ShownMoments(*window), loop);
}

TEST_F(MainWindowTest, TickingTheAutomaticModeGreysTheSearchControlsAndUntickingKeepsThem) {
    // Changed from their defaults before the mode is switched, so that a reset to the defaults
    // would be caught at the end.
    window->C_l->setChecked(true);
    window->E_s->setText(QStringLiteral("42"));
    window->C_a->click();
    // The casts give the boxes and the edits one common pointer type, which a braced list in a
    // range loop needs.
    for (QWidget* control : {static_cast<QWidget*>(window->C_s), static_cast<QWidget*>(window->C_l),
                             static_cast<QWidget*>(window->C_c), static_cast<QWidget*>(window->C_v),
                             static_cast<QWidget*>(window->E_s), static_cast<QWidget*>(window->E_l),
                             static_cast<QWidget*>(window->E_c)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(window->C_a->isEnabled());
    EXPECT_TRUE(window->C_o->isEnabled());
    // The second click unticks the box: the controls come back enabled, with the tick and the text
    // they had before.
    window->C_a->click();
    for (QCheckBox* box : {window->C_s, window->C_l, window->C_c, window->C_v}) EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(window->E_s->isEnabled());
    EXPECT_TRUE(window->C_l->isChecked());
    EXPECT_EQ(window->E_s->text(), QStringLiteral("42"));
}

// With C_k ticked a drop checks each file's loop and writes nothing.
TEST_F(MainWindowTest, WithTheCheckTickedADropChecksTheFilesLoop) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    window->C_k->click();
    ASSERT_TRUE(DropFiles(*window, {dir / "a.s98"}));
    // The same song yields three candidates in the ordinary search, yet the check reports that the
    // file does not loop. The outer parentheses keep the macro from splitting the braced list at
    // its commas.
    EXPECT_EQ(Items(window->LIST), (std::vector<std::string>{vemto::testing::kExpectedHint, "a.s98", "-> ループしないファイルです"}));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

// C_k greys what C_a greys and C_o too; ticking either mode box unticks the
// other, and the panel follows the box ticked last.
TEST_F(MainWindowTest, TheCheckGreysTheSearchControlsAndExcludesTheAutomaticMode) {
    // C_o is left out because the two modes differ on it: greyed under C_k, enabled under C_a.
    const std::vector<QWidget*> search = {window->C_s, window->C_l, window->C_c, window->C_v,
                                          window->E_s, window->E_l, window->E_c};
    window->C_k->click();
    ASSERT_TRUE(window->C_k->isChecked());
    for (QWidget* control : search) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(window->C_o->isEnabled());
    EXPECT_TRUE(window->C_a->isEnabled());
    // Goes straight from one mode to the other. C_k loses its tick and C_o comes back, but the
    // search controls stay grey.
    window->C_a->click();
    EXPECT_TRUE(window->C_a->isChecked());
    EXPECT_FALSE(window->C_k->isChecked());
    EXPECT_TRUE(window->C_o->isEnabled());
    EXPECT_TRUE(window->C_k->isEnabled());
    EXPECT_FALSE(window->E_s->isEnabled());
    window->C_k->click();
    EXPECT_TRUE(window->C_k->isChecked());
    EXPECT_FALSE(window->C_a->isChecked());
    EXPECT_FALSE(window->C_o->isEnabled());
    // C_k is already ticked, so this click leaves no mode ticked and every control is enabled
    // again.
    window->C_k->click();
    for (QWidget* control : search) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    for (QWidget* control : {static_cast<QWidget*>(window->C_o), static_cast<QWidget*>(window->C_a),
                             static_cast<QWidget*>(window->C_k)}) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
}

// With C_p ticked a drop splits the log into its songs, a file a song.
TEST_F(MainWindowTest, WithTheSplitTickedADropSplitsTheLogIntoItsSongs) {
    TempDir dir;
    WriteBytes(dir / "two.s98", vemto::testing::TwoSongLog());
    window->C_p->click();
    ASSERT_TRUE(DropFiles(*window, {dir / "two.s98"}));
    const std::vector<std::string> items = Items(window->LIST);
    // Further rows follow the result; only the name and the result are compared.
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[1], "two.s98");
    EXPECT_EQ(items[2], "-> 2曲に分けました");
    // The log itself stays in the folder, and the songs are numbered from 01 after its full name.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"two.s98", "two.s98.01.s98", "two.s98.02.s98"}));
}

// C_p greys what C_k greys; the three mode boxes untick one another, and the
// panel follows the box ticked last.
TEST_F(MainWindowTest, TheSplitGreysTheSearchControlsAndExcludesTheOtherModes) {
    // Here C_o belongs with the greyed controls, unlike under C_a.
    const std::vector<QWidget*> search = {window->C_s, window->C_l, window->C_c, window->C_o, window->C_v,
                                          window->E_s, window->E_l, window->E_c};
    const std::vector<QCheckBox*> modes = {window->C_a, window->C_k, window->C_p};
    window->C_p->click();
    ASSERT_TRUE(window->C_p->isChecked());
    for (QWidget* control : search) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    for (QCheckBox* mode : modes) EXPECT_TRUE(mode->isEnabled()) << mode->objectName().toStdString();
    // C_p is ticked on entry. Clicking C_a unticks it, C_k then unticks C_a, and C_p at last
    // unticks C_k. So each click falls on an unticked box and ticks it, and exactly one of the
    // three is on after each.
    for (QCheckBox* ticked : modes) {
        ticked->click();
        for (QCheckBox* mode : modes) {
            EXPECT_EQ(mode->isChecked(), mode == ticked) << ticked->objectName().toStdString() << " "
                                                         << mode->objectName().toStdString();
        }
        EXPECT_EQ(window->C_o->isEnabled(), ticked == window->C_a) << ticked->objectName().toStdString();
    }
    window->C_p->click();  // the last ticked: unticked, the ordinary search again
    for (QWidget* control : search) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(MainWindowTest, RatedCandidatesAddLinesButNotBytes) {
    // Two folders hold the same song under the same name, so the names and bytes written with and
    // without ratings can be compared directly.
    TempDir plain, rated;
    for (const TempDir* dir : {&plain, &rated}) {
        WriteBytes(*dir / "song.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
    }
    window->E_s->setText(QStringLiteral("9"));
    window->C_l->setChecked(true);
    window->E_l->setText(QStringLiteral("2"));
    ASSERT_TRUE(DropFiles(*window, {plain / "song.s98"}));
    const int plainLines = window->LIST->count();
    window->C_v->setChecked(true);
    ASSERT_TRUE(DropFiles(*window, {rated / "song.s98"}));
    const auto items = Items(window->LIST);
    // The hint is counted once, so a second plain drop would add plainLines - 1 rows; the ratings
    // add four more.
    EXPECT_EQ(items.size() - size_t(plainLines), size_t(plainLines - 1) + 4u);  // three ratings and the best
    // Rows count from 0, so the second drop's file name is at index plainLines, and the first
    // rating stands two rows below it.
    EXPECT_EQ(items[size_t(plainLines) + 2], "ループ開始0:00.000、ループ長0:09.000、一致6.000秒");
    // Stops here if the names differ, since the loop takes them from one folder and reads both.
    ASSERT_EQ(plain.Names(), rated.Names());
    for (const std::string& name : plain.Names()) {
        EXPECT_EQ(vemto::testing::ReadBytes(plain / name), vemto::testing::ReadBytes(rated / name)) << name;
    }
}

TEST_F(MainWindowTest, ThePanelIsSavedOnCloseAndRestoredAtTheNextStart) {
    window->C_s->setChecked(false);
    window->C_o->setChecked(true);
    window->C_a->setChecked(true);
    window->C_v->setChecked(true);
    // Full-width digits: the field's text has to come back exactly as typed, not turned into ASCII
    // digits.
    window->E_s->setText(QStringLiteral("１２"));
    window->E_c->setText(QStringLiteral("7"));
    window->close();
    // The new window is constructed before the assignment destroys the old one, so it reads the
    // file while the old window still exists. The save must have happened in close(), not in the
    // destructor.
    window = std::make_unique<TVEMTO_MAIN>(nullptr, SettingsPath(settingsDir));
    EXPECT_FALSE(window->C_s->isChecked());
    EXPECT_FALSE(window->C_l->isChecked());
    EXPECT_TRUE(window->C_o->isChecked());
    EXPECT_TRUE(window->C_a->isChecked());
    EXPECT_TRUE(window->C_v->isChecked());
    EXPECT_EQ(window->E_s->text(), QStringLiteral("１２"));
    // Never changed in this test, so it still shows its default.
    EXPECT_EQ(window->E_l->text(), QStringLiteral("1"));
    EXPECT_EQ(window->E_c->text(), QStringLiteral("7"));
    EXPECT_FALSE(window->E_s->isEnabled());  // restored in the automatic mode
    EXPECT_FALSE(window->C_k->isChecked());
    // The check, saved and restored the same way, greys C_o as well.
    window->C_k->click();
    window->close();
    window = std::make_unique<TVEMTO_MAIN>(nullptr, SettingsPath(settingsDir));
    EXPECT_TRUE(window->C_k->isChecked());
    EXPECT_FALSE(window->C_a->isChecked());
    EXPECT_FALSE(window->C_o->isEnabled());
    EXPECT_TRUE(window->C_a->isEnabled());
    EXPECT_FALSE(window->C_p->isChecked());
    // The split the same way.
    window->C_p->click();
    window->close();
    window = std::make_unique<TVEMTO_MAIN>(nullptr, SettingsPath(settingsDir));
    EXPECT_TRUE(window->C_p->isChecked());
    EXPECT_FALSE(window->C_k->isChecked());
    EXPECT_FALSE(window->E_s->isEnabled());
    EXPECT_FALSE(window->C_o->isEnabled());
}

// Needs no window, as the path comes from a static function. The generic configuration folder is
// not specific to an application, so the path adds a folder of its own.
TEST(MainWindowSettings, TheUsersFileIsAnIniFileUnderTheConfigurationFolder) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(TVEMTO_MAIN::DefaultSettingsFile(), folder + QStringLiteral("/vemto/vemto_gui.ini"));
}

TEST_F(MainWindowTest, ABrokenOrUnwritableSettingsFileGivesTheFormsDefaults) {
    // Malformed: not INI, a box that is no 0 or 1, a field far too long.
    WriteBytes(settingsDir / "vemto_gui.ini", {'[', 'f', 'o', 'r', 'm', '\n', 0xFF, 0x00, '\n'});
    {
        // Opened for appending, so the broken bytes stay in front of the entries. The inner block
        // closes the stream, which puts the text on disk before the window reads it.
        std::ofstream bad(settingsDir / "vemto_gui.ini", std::ios::app);
        bad << "[form]\nC_s=maybe\nC_o=1\nE_s=" << std::string(500, '9') << "\n";
    }
    window = std::make_unique<TVEMTO_MAIN>(nullptr, SettingsPath(settingsDir));
    // Bad entries fall back one by one: "maybe" leaves C_s at its default tick and the 500 digits
    // leave E_s at "0", while the valid C_o=1 between them is still taken.
    EXPECT_TRUE(window->C_s->isChecked());
    EXPECT_TRUE(window->C_o->isChecked());
    EXPECT_EQ(window->E_s->text(), QStringLiteral("0"));
    // A settings file inside a folder that does not exist and cannot be made.
    const QString unwritable = QString::fromStdString((settingsDir / "vemto_gui.ini" / "x" / "y.ini").string());
    // The path runs through vemto_gui.ini, which is a regular file, so no folder can be created
    // there whatever rights the user has.
    window = std::make_unique<TVEMTO_MAIN>(nullptr, unwritable);
    EXPECT_TRUE(window->C_s->isChecked());
    window->C_l->setChecked(true);
    window->close();  // cannot be saved: nothing else is lost
    // Closing hides the window but does not delete it; the fixture still owns it, so its boxes can
    // be read.
    EXPECT_TRUE(window->C_l->isChecked());
}

}  // namespace
