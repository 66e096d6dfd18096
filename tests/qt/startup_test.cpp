// Start-up: every path ends with exit code 0, and escaped exceptions are shown.
#include <QTime>
#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

#include "qt/vemto_application.h"
#include "qt/vemto_main.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace {

// A settings file of the tests' own, so that what one test saves on closing
// never reaches the next or the user's.
QString ScratchSettings() {
    // Static, so the directory outlives the call and the returned path stays usable while the
    // window runs.
    static vemto::testing::TempDir dir;
    // Removing a file that is not there is no error, so the first call needs no check.
    std::filesystem::remove(dir / "vemto_gui.ini");
    return QString::fromStdString((dir / "vemto_gui.ini").string());
}

// The messages handed to the exception display, in the order they came.
struct Shown {
    std::vector<std::string> messages;
};

// Runs the whole application once with a made-up command line and returns its exit code. What
// would have been displayed is collected in `shown`.
int Start(const std::function<std::unique_ptr<TVEMTO_MAIN>()>& create, Shown& shown,
          std::vector<std::string> files = {}) {
    SetExceptionDisplay([&](const QString& message) { shown.messages.push_back(message.toStdString()); });
    std::string name = "vemto_gui";
    std::vector<char*> argv = {name.data()};
    // argv points into the strings themselves. `files` is this function's own copy and is not
    // changed after this, so the pointers hold until RunVemtoGui returns.
    for (std::string& file : files) argv.push_back(file.data());
    argv.push_back(nullptr);
    // The closing null pointer is not counted: with two files argv has four entries and argc is 3.
    int argc = int(argv.size()) - 1;
    const int status = RunVemtoGui(argc, argv.data(), create);
    // The display function refers to the caller's `shown`, so it is taken out before that object
    // can go away.
    SetExceptionDisplay(nullptr);
    return status;
}

TEST(Startup, ClosingTheWindowEndsWithZero) {
    Shown shown;
    std::string title;
    const int status = Start(
        [&] {
            auto window = std::make_unique<TVEMTO_MAIN>(nullptr, ScratchSettings());
            title = window->windowTitle().toStdString();
            // A zero timer fires only once the event loop runs, after this function has handed the
            // window over. The window is the timer's context, so the call is dropped if the window
            // dies first.
            QTimer::singleShot(0, window.get(), &QWidget::close);
            return window;
        },
        shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(title, "vemto_GUI v0.05");
    EXPECT_TRUE(shown.messages.empty());
}

TEST(Startup, AFailedWindowIsShownOnceAndEndsWithZero) {
    Shown shown;
    const int status = Start([]() -> std::unique_ptr<TVEMTO_MAIN> { throw std::runtime_error("no window"); }, shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, std::vector<std::string>{"no window"});
}

// An int has no what() to show, yet the failure must still be reported: one empty message, not
// none.
TEST(Startup, AnExceptionOfAnotherKindIsShownWithAnEmptyMessage) {
    Shown shown;
    const int status = Start([]() -> std::unique_ptr<TVEMTO_MAIN> { throw 42; }, shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, std::vector<std::string>{""});
}

TEST(Startup, AnExceptionEscapingAHandlerIsShownAndTheLoopGoesOn) {
    Shown shown;
    const int status = Start(
        [] {
            auto window = std::make_unique<TVEMTO_MAIN>(nullptr, ScratchSettings());
            TVEMTO_MAIN* raw = window.get();
            QTimer::singleShot(0, raw, [] { throw std::runtime_error("handler failed"); });
            QTimer::singleShot(0, raw, [] { throw "not a std::exception"; });
            // Due later than the two zero timers, so both handlers have thrown before the window
            // closes. Receiving the second message and ending normally show that the loop survived
            // each exception.
            QTimer::singleShot(20, raw, &QWidget::close);
            return window;
        },
        shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, (std::vector<std::string>{"handler failed", ""}));
}

// "Open with": the files the window is started with are taken as one drop.
TEST(Startup, FilesNamedAtStartAreTakenAsADrop) {
    vemto::testing::TempDir dir;
    const auto song = vemto::testing::RepeatingSong(vemto::testing::S98Builder::Version1()).Bytes();
    vemto::testing::WriteBytes(dir / "a.s98", song);
    vemto::testing::WriteBytes(dir / "b.s98", song);
    Shown shown;
    std::vector<std::string> items;
    const int status = Start(
        [&] {
            auto window = std::make_unique<TVEMTO_MAIN>(nullptr, ScratchSettings());
            window->E_s->setText(QStringLiteral("9"));
            TVEMTO_MAIN* raw = window.get();
            // Closes the window once the second file's result line is there (or after 10 s).
            auto* poll = new QTimer(raw);
            // `started` is set when the connection is made, and `items` belongs to the test, which
            // waits in Start until the window has closed.
            QObject::connect(poll, &QTimer::timeout, raw, [raw, poll, &items, started = QTime::currentTime()] {
                // The list holds one line before the files and five for each: 1 + 2 * 5 = 11. The
                // time limit ends a stuck run, which then fails on the count below.
                if (raw->LIST->count() < 11 && started.msecsTo(QTime::currentTime()) < 10000) return;
                // The texts are copied out before closing, because the list belongs to the window
                // and cannot be read after Start returns.
                for (int i = 0; i < raw->LIST->count(); ++i) items.push_back(raw->LIST->item(i)->text().toStdString());
                poll->stop();
                raw->close();
            });
            poll->start(10);
            return window;
        },
        shown, {(dir / "a.s98").string(), (dir / "b.s98").string()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shown.messages.empty());
    // Stops here if lines are missing, since the checks below index up to 10.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[1], "a.s98");
    EXPECT_EQ(items[5], "-> 3個所のループポイント候補が見つかりました");
    EXPECT_EQ(items[6], "b.s98");
    EXPECT_EQ(items[10], "-> 3個所のループポイント候補が見つかりました");
    EXPECT_TRUE(std::filesystem::exists(dir / "b.s98.0002.s98"));
}

}  // namespace
