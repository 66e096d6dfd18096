#pragma once
// The main window on Win32: the form TVEMTO_MAIN, a thin face over the shared
// window logic, realised with plain windows: a frame, a panel with the option
// controls, a list box, and the picture panel that shows the last file of each
// drop or the file of the line selected.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "win32/picture_panel.h"
#include "window/main_window_logic.h"

class TVEMTO_MAIN final : public vemto::PictureWindowControls {
public:
    // Creates the window with `caption`, restores the panel from `settingsFile`
    // (an INI file; the user's own by default) and registers it for dropped
    // files; throws std::runtime_error when Windows refuses a window. The panel
    // is saved to `settingsFile` when the window is closed.
    TVEMTO_MAIN(HINSTANCE instance, std::wstring_view caption, std::wstring settingsFile = DefaultSettingsFile());
    ~TVEMTO_MAIN() override;
    TVEMTO_MAIN(const TVEMTO_MAIN&) = delete;
    TVEMTO_MAIN& operator=(const TVEMTO_MAIN&) = delete;

    HWND Handle() const { return handle_; }

    // %APPDATA%\vemto\vemto_gui.ini; empty when the folder cannot be told.
    static std::wstring DefaultSettingsFile();

    // WindowControls
    bool IsTicked(vemto::OptionBox box) const override;
    std::u16string FieldText(vemto::OptionField field) const override;
    void Append(std::u16string_view line) override;
    void ShowRefusal(std::u16string_view text, std::u16string_view caption) override;
    void ProcessPendingMessages() override;
    int32_t LineCount() const override;

    // Shows the loop picture of a file in the panel under the list.
    void ShowPicture(const vemto::LogPicture& picture) override { PICTURE->ShowPicture(picture); }

    // The window's message dispatch: WM_DROPFILES goes to OnDropFiles, a
    // selection in the list to OnLineSelected.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // Handles a drop and releases its handle.
    void OnDropFiles(HDROP drop);

    // Shows the refusal box; tests replace it so that no modal box waits for a user.
    std::function<void(HWND owner, const std::wstring& text, const std::wstring& caption)> refusalBox;

    HWND LIST = nullptr;
    HWND Panel = nullptr;
    HWND C_s = nullptr;
    HWND C_l = nullptr;
    HWND E_s = nullptr;
    HWND E_l = nullptr;
    HWND C_c = nullptr;
    HWND C_o = nullptr;
    HWND E_c = nullptr;
    HWND C_a = nullptr;
    HWND C_v = nullptr;
    HWND C_k = nullptr;
    HWND C_p = nullptr;
    std::unique_ptr<PicturePanel> PICTURE;

private:
    void CreateControls(HINSTANCE instance);
    void Layout();
    HWND PanelControl(std::string_view name) const;
    void UpdateEnabledControls();
    // C_a, C_k or C_p was clicked: ticked, it unticks the other mode boxes; the panel is greyed to match.
    void OnModeClicked(HWND box);
    bool IsModeBox(HWND control) const { return control == C_a || control == C_k || control == C_p; }
    void RestoreSettings();
    void SaveSettings() const;

    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring settingsFile_;
    int widestLine_ = 0;  // pixels: the list's horizontal extent
};

// The one main window, set while it exists.
extern TVEMTO_MAIN* VEMTO_MAIN;

// Shows an exception's message in a box captioned with the title (empty text for one of another kind).
void ShowException(const std::wstring& message);

// Replaces how ShowException shows its message; a null function restores the message box.
void SetExceptionDisplay(std::function<void(const std::wstring&)> display);

// Start-up: title, main window, message loop. Returns 0 on every path.
int RunVemtoGui(HINSTANCE instance);
