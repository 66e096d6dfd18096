#pragma once
// Application start-up on Qt: the application object, its title, the one main
// window and the event loop. An exception that escapes start-up or an event
// handler is shown to the user, and the program always ends with exit code 0.

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

class TVEMTO_MAIN;

class VemtoApplication final : public QApplication {
public:
    VemtoApplication(int& argc, char** argv);
    // Delivers the event; an exception that escapes its handler is shown and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's message (the empty text for one that is no std::exception).
void ShowException(const QString& message);

// Replaces how ShowException shows its message; a null function restores the message box.
void SetExceptionDisplay(std::function<void(const QString&)> display);

// Start-up: title, main window, the files named after the program's own
// options taken as a drop, event loop. Returns 0 on every path.
int RunVemtoGui(int& argc, char** argv,
                const std::function<std::unique_ptr<TVEMTO_MAIN>()>& createMainWindow = nullptr);
