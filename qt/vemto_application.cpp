#include "qt/vemto_application.h"

#include <QMessageBox>

#include "qt/vemto_main.h"
#include "window/language.h"
#include "window/show_exceptions.h"
#include "window/start_language.h"
#include "window/window_texts.h"

namespace {

std::function<void(const QString&)>& ExceptionDisplay() {
    static std::function<void(const QString&)> display;
    return display;
}

// Runs `action`, showing whatever exception escapes it.
template <class Action>
void ShowingExceptions(Action&& action) {
    vemto::ShowingExceptions(action, [](const std::u16string& message) {
        ShowException(QString::fromStdU16String(message));
    });
}

}  // namespace

VemtoApplication::VemtoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VemtoApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    ShowingExceptions([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void ShowException(const QString& message) {
    if (ExceptionDisplay()) {
        ExceptionDisplay()(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

void SetExceptionDisplay(std::function<void(const QString&)> display) { ExceptionDisplay() = std::move(display); }

int RunVemtoGui(int& argc, char** argv, const std::function<std::unique_ptr<TVEMTO_MAIN>()>& createMainWindow) {
    vemto::SetLanguage(vemto::StartLanguage());
    VemtoApplication application(argc, argv);
    ShowingExceptions([&] {
        const QString title = QString::fromStdU16String(std::u16string(vemto::window_texts::kTitle));
        QApplication::setApplicationName(QStringLiteral("vemto"));
        QApplication::setApplicationDisplayName(title);
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vemto-256.png")));
        // The window takes the title as its caption when it is created.
        std::unique_ptr<TVEMTO_MAIN> window =
            createMainWindow ? createMainWindow() : std::make_unique<TVEMTO_MAIN>();
        window->show();
        // The files the window is started with ("Open with", Exec=vemto_gui %F)
        // are taken as one drop. QApplication has taken its own options out.
        QStringList files = QApplication::arguments();
        if (!files.isEmpty()) files.removeFirst();
        window->OpenFiles(files);
        QApplication::exec();
    });
    return 0;
}
