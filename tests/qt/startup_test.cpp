// Start-up: every path ends with exit code 0, and escaped exceptions are shown.
#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

#include "qt/vemto_application.h"
#include "qt/vemto_main.h"

namespace {

struct Shown {
    std::vector<std::string> messages;
};

int Start(const std::function<std::unique_ptr<TVEMTO_MAIN>()>& create, Shown& shown) {
    SetExceptionDisplay([&](const QString& message) { shown.messages.push_back(message.toStdString()); });
    char name[] = "vemto_gui";
    char* argv[] = {name, nullptr};
    int argc = 1;
    const int status = RunVemtoGui(argc, argv, create);
    SetExceptionDisplay(nullptr);
    return status;
}

TEST(Startup, ClosingTheWindowEndsWithZero) {
    Shown shown;
    std::string title;
    const int status = Start(
        [&] {
            auto window = std::make_unique<TVEMTO_MAIN>();
            title = window->windowTitle().toStdString();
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
            auto window = std::make_unique<TVEMTO_MAIN>();
            TVEMTO_MAIN* raw = window.get();
            QTimer::singleShot(0, raw, [] { throw std::runtime_error("handler failed"); });
            QTimer::singleShot(0, raw, [] { throw "not a std::exception"; });
            QTimer::singleShot(20, raw, &QWidget::close);
            return window;
        },
        shown);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown.messages, (std::vector<std::string>{"handler failed", ""}));
}

}  // namespace
