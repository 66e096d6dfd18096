/*
 * Builds the main window from the form tables and joins it to the window logic. The constructor
 * makes the frame, the font and the controls, then restores the settings, enables what the ticks
 * allow and lays everything out, each step needing the ones before it. From then on the window
 * procedure routes drops, clicks, resizes and closing to the form, which gives the logic its
 * ticks, field texts, list lines and refusal boxes. Exceptions are stopped at the window procedure
 * and around the message loop and shown to the user. Settings are read at construction and written
 * on WM_CLOSE.
 */
#include "win32/vemto_main.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "window/language.h"
#include "engine/support/text.h"
#include "window/form_layout.h"
#include "window/show_exceptions.h"
#include "window/start_language.h"
#include "window/window_texts.h"

// Set as the constructor's last step and cleared by the destructor; while it is null, the
// exception box has no owner window.
TVEMTO_MAIN* VEMTO_MAIN = nullptr;

namespace {

constexpr wchar_t kFormClass[] = L"TVEMTO_MAIN";
constexpr wchar_t kPanelClass[] = L"TPanel";
// The border can be dragged but there is no maximise box. WS_CLIPCHILDREN keeps the frame's
// background from being painted over the controls, which would flicker on resizing.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

std::wstring WindowText(HWND window) {
    // GetWindowTextW counts the terminating null in the room it is given but not in its result:
    // "abc" needs room for 4 and returns 3, which becomes the final size.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Runs `action`, showing whatever exception escapes it.
template <class Action>
void ShowingExceptions(Action&& action) {
    vemto::ShowingExceptions(action, [](const std::u16string& message) { ShowException(Wide(message)); });
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TVEMTO_MAIN*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // While CreateWindowExW runs, the form's handle is not stored yet, so creation messages get
    // the default handling and Dispatch does not see a form half built.
    if (form == nullptr || form->Handle() != window) return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's call back into the message loop.
    LRESULT result = 0;
    // A message whose handler throws is answered with 0, the value set above.
    ShowingExceptions([&] { result = form->Dispatch(message, wParam, lParam); });
    return result;
}

// The panel hands its controls' notifications to the form, as a VCL panel does.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Controls notify their direct parent, which is the panel; without this the form would not
    // learn of a click on a box.
    if (message == WM_COMMAND) return SendMessageW(GetParent(window), message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hIcon = LoadIconW(instance, L"MAINICON");
    form.hIconSm = form.hIcon;
    form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The system takes a colour index plus one here in place of a brush handle.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);  // fails harmlessly when already registered

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = form.hCursor;
    panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

// The paths of a drop, fetched in full whatever their length.
class DropPaths final : public vemto::DroppedFiles {
public:
    explicit DropPaths(HDROP drop) : drop_(drop) {}
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    int32_t Count() const override { return int32_t(DragQueryFileW(drop_, 0xFFFFFFFF, nullptr, 0)); }
    std::u16string PathAt(int32_t index) const override {
        // Without a buffer the call returns the length without the terminating null; the second
        // call wants the room with it, hence the + 1.
        const UINT length = DragQueryFileW(drop_, UINT(index), nullptr, 0);
        std::wstring path(size_t(length) + 1, L'\0');
        path.resize(DragQueryFileW(drop_, UINT(index), path.data(), length + 1));
        return Utf16(path);
    }

private:
    HDROP drop_;
};

// The controls' handles by their form names.
struct NamedControl {
    std::string_view name;
    // A pointer to member rather than a handle, so that one constant table serves for reading and
    // for setting the handles of a form.
    HWND TVEMTO_MAIN::*member;
};
// A control added to the form's table needs a row here as well: without it its handle is not
// stored and PanelControl returns null for it.
constexpr NamedControl kNamedControls[] = {
    {"C_s", &TVEMTO_MAIN::C_s}, {"C_l", &TVEMTO_MAIN::C_l}, {"E_s", &TVEMTO_MAIN::E_s},
    {"E_l", &TVEMTO_MAIN::E_l}, {"C_c", &TVEMTO_MAIN::C_c}, {"C_o", &TVEMTO_MAIN::C_o},
    {"E_c", &TVEMTO_MAIN::E_c}, {"C_a", &TVEMTO_MAIN::C_a}, {"C_v", &TVEMTO_MAIN::C_v},
    {"C_k", &TVEMTO_MAIN::C_k}, {"C_p", &TVEMTO_MAIN::C_p},
};

// Widens character by character, which is right for ASCII names such as the form's, not for UTF-8
// text.
std::wstring WideName(std::string_view name) { return std::wstring(name.begin(), name.end()); }

// A value of the settings file, read whole whatever its length; nothing when
// the key (or the file) is missing.
std::optional<std::u16string> ProfileString(const std::wstring& file, const std::wstring& section,
                                            const std::wstring& key) {
    // A default no saved value can hold tells a missing key from an empty one.
    constexpr wchar_t kMissing[] = L"\x01";
    std::wstring value(64, L'\0');
    for (;;) {
        const DWORD got = GetPrivateProfileStringW(section.c_str(), key.c_str(), kMissing, value.data(),
                                                   DWORD(value.size()), file.c_str());
        // A value that was cut comes back as size - 1 characters, so exactly that length counts as
        // cut. With room for 64, a value of 62 characters is accepted, while one of 63 is read
        // again with room for 128.
        if (got + 1 < value.size()) {
            value.resize(got);
            break;
        }
        value.resize(value.size() * 2);  // cut to fit: ask again with more room
    }
    if (value == kMissing) return std::nullopt;
    return Utf16(value);
}

// Creates the settings file's folder, and the file itself as UTF-16 text (a
// byte-order mark alone), so that the profile functions keep any text in it.
void PrepareSettingsFile(const std::wstring& file) {
    const size_t slash = file.find_last_of(L"\\/");
    // Makes the last folder of the path alone, so its parent must exist. The call fails when the
    // folder is already there, which does no harm.
    if (slash != std::wstring::npos) CreateDirectoryW(file.substr(0, slash).c_str(), nullptr);
    // CREATE_NEW fails on an existing file, so values saved earlier are not wiped by the mark
    // below.
    const HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return;  // it exists already, or cannot be made: the writes will tell
    // Without the mark the profile functions would keep the file in the ANSI code page and lose
    // characters outside it.
    const unsigned char bom[] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(created, bom, sizeof bom, &written, nullptr);
    CloseHandle(created);
}

}  // namespace

// Returns an empty path when the system names no folder; restoring and saving then do nothing.
std::wstring TVEMTO_MAIN::DefaultSettingsFile() {
    PWSTR folder = nullptr;
    std::wstring file;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        file = std::wstring(folder) + L"\\vemto\\vemto_gui.ini";
    }
    // The buffer is to be freed whether or not the call succeeded; freeing null is allowed.
    CoTaskMemFree(folder);
    return file;
}

HWND TVEMTO_MAIN::PanelControl(std::string_view name) const {
    for (const NamedControl& control : kNamedControls) {
        if (control.name == name) return this->*control.member;
    }
    return nullptr;
}

// Works the states out afresh from the three mode ticks. It must be called after code changes one
// of them, since BM_SETCHECK sends no click notification.
void TVEMTO_MAIN::UpdateEnabledControls() {
    const vemto::ModeTicks modes{IsTicked(vemto::OptionBox::Auto), IsTicked(vemto::OptionBox::Check),
                                 IsTicked(vemto::OptionBox::Split)};
    for (const auto& control : vemto::form::kPanelControls) {
        EnableWindow(PanelControl(control.name), vemto::IsControlEnabled(control.name, modes) ? TRUE : FALSE);
    }
}

void TVEMTO_MAIN::OnModeClicked(HWND box) {
    for (const NamedControl& named : kNamedControls) {
        if (this->*named.member != box) continue;
        // An automatic check box has changed its tick before its click arrives, so this is the new
        // state. Ticking a mode unticks the boxes it excludes; unticking one leaves the others as
        // they are.
        if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) continue;
        for (const std::string_view other : vemto::BoxesUntickedBy(named.name)) {
            SendMessageW(PanelControl(other), BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    UpdateEnabledControls();
}

// A missing, unreadable or malformed file reads as no values: the form's own state.
void TVEMTO_MAIN::RestoreSettings() {
    if (settingsFile_.empty()) return;
    const std::wstring section = WideName(vemto::form::kSettingsSection);
    const auto lookup = [&](std::string_view key) { return ProfileString(settingsFile_, section, WideName(key)); };
    // Ticks and texts are set without clicks, so the exclusions and the greying do not run here;
    // the constructor updates the enabled states afterwards.
    for (const vemto::ControlState& state : vemto::RestoreFormState(lookup)) {
        HWND control = PanelControl(state.name);
        // The result is used unchecked: the names RestoreFormState returns must be in the form's
        // table.
        if (vemto::form::FindPanelControl(state.name)->kind == vemto::form::ControlKind::CheckBox) {
            SendMessageW(control, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        } else {
            SetWindowTextW(control, Wide(state.text).c_str());
        }
    }
}

// A file that cannot be written loses nothing but the saved state.
void TVEMTO_MAIN::SaveSettings() const {
    if (settingsFile_.empty()) return;
    std::vector<vemto::ControlState> state;
    for (const auto& control : vemto::form::kPanelControls) {
        HWND window = PanelControl(control.name);
        const bool box = control.kind == vemto::form::ControlKind::CheckBox;
        // A state carries what its kind has: a box its tick and an empty text, a field its text
        // and an unset tick.
        state.push_back({control.name, box && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED,
                         box ? std::u16string() : Utf16(WindowText(window))});
    }
    // Has to come before the first write, which would otherwise create the file itself, without
    // the UTF-16 mark.
    PrepareSettingsFile(settingsFile_);
    const std::wstring section = WideName(vemto::form::kSettingsSection);
    for (const auto& [key, value] : vemto::SavedFormValues(state)) {
        WritePrivateProfileStringW(section.c_str(), WideName(key).c_str(), Wide(value).c_str(), settingsFile_.c_str());
    }
}

TVEMTO_MAIN::TVEMTO_MAIN(HINSTANCE instance, std::wstring_view caption, std::wstring settingsFile)
    : settingsFile_(std::move(settingsFile)) {
    RegisterClasses(instance);
    // The frame around a client area of the form's size, centred on the work area.
    RECT frame{0, 0, vemto::form::kClientWidth, vemto::form::kWindowHeight};
    // Grows the rectangle outwards from the client area, so left and top turn negative and the
    // size must be taken as a difference.
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The whole screen stands in should the work area not be available.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area from 0 to 1920 and a frame 500 wide, left is 710.
    const int left = work.left + (work.right - work.left - width) / 2;
    const int top = work.top + (work.bottom - work.top - height) / 2;
    handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, std::wstring(caption).c_str(), kFormStyle, left, top,
                              width, height, nullptr, nullptr, instance, this);
    // The destructor does not run for a constructor that throws; at this point there is neither a
    // window nor a font to release.
    if (handle_ == nullptr) throw std::runtime_error("the main window could not be created");
    // The negative height asks for the height of the characters, not of the line cell. The font
    // must exist before the controls, which are given its handle as they are created.
    font_ = CreateFontW(-vemto::form::kFontPixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    CreateControls(instance);
    // The order matters: settings go into existing controls, and the enabled states follow from
    // the restored ticks. Layout is called explicitly because the sizing during creation came
    // before there were controls to place.
    RestoreSettings();
    UpdateEnabledControls();
    Layout();
    refusalBox = [](HWND owner, const std::wstring& text, const std::wstring& boxCaption) {
        MessageBoxW(owner, text.c_str(), boxCaption.c_str(), MB_ICONERROR);
    };
    DragAcceptFiles(handle_, TRUE);
    // Left to the end, so that a constructor that throws does not leave the global pointing at a
    // form that is gone.
    VEMTO_MAIN = this;
}

TVEMTO_MAIN::~TVEMTO_MAIN() {
    // Another form built later may have taken the global; its entry is left alone.
    if (VEMTO_MAIN == this) VEMTO_MAIN = nullptr;
    PICTURE.reset();  // the panel goes before the frame it lives in
    if (handle_ != nullptr) {
        // With the pointer cleared, WM_DESTROY gets the default handling and posts no quit
        // message, so destroying a form from code does not end the program's message loop. After
        // the user has closed the window the handle is null and this is skipped.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
    // Deleted last, because the controls and the picture panel use the font without owning it.
    if (font_ != nullptr) DeleteObject(font_);
}

void TVEMTO_MAIN::CreateControls(HINSTANCE instance) {
    using vemto::form::ControlKind;
    // Creation order is tab order: the list, then the panel and its controls by their tab order.
    LIST = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0,
                           vemto::form::kPanelHeight, vemto::form::kClientWidth,
                           vemto::form::kClientHeight - vemto::form::kPanelHeight, handle_, nullptr, instance, nullptr);
    Panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                            vemto::form::kClientWidth, vemto::form::kPanelHeight, handle_, nullptr, instance, nullptr);
    PICTURE = std::make_unique<PicturePanel>(instance, handle_, font_);
    for (HWND window : {LIST, Panel}) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(LIST, LB_SETITEMHEIGHT, 0, vemto::form::kListItemHeight);
    Append(vemto::Tr(vemto::Message::ListHint));

    // One pass over the table for each tab number, so the table may be in any order. The numbers
    // must run from 0 to the table's size less one: a control numbered outside that is not
    // created.
    for (int tab = 0; tab < int(vemto::form::kPanelControls.size()); ++tab) {
        for (const auto& control : vemto::form::kPanelControls) {
            if (control.tabOrder != tab) continue;
            const bool box = control.kind == ControlKind::CheckBox;
            // A check box takes its text from the translated caption, which its table row must
            // therefore have; a field starts with the row's own text.
            HWND window = CreateWindowExW(box ? 0 : WS_EX_CLIENTEDGE, box ? L"BUTTON" : L"EDIT",
                                          Wide(box ? vemto::Tr(*control.caption) : control.text).c_str(),
                                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | (box ? BS_AUTOCHECKBOX : ES_AUTOHSCROLL),
                                          control.left, control.top, control.width, control.height, Panel, nullptr,
                                          instance, nullptr);
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            if (box) SendMessageW(window, BM_SETCHECK, control.checked ? BST_CHECKED : BST_UNCHECKED, 0);
            for (const NamedControl& named : kNamedControls) {
                if (named.name == control.name) this->*named.member = window;
            }
        }
    }
}

void TVEMTO_MAIN::Layout() {
    RECT client{};
    GetClientRect(handle_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    MoveWindow(Panel, 0, 0, width, vemto::form::kPanelHeight, TRUE);
    // The list takes what the panel above and the picture below leave.
    const int pictureTop = std::max(vemto::form::kPanelHeight, height - vemto::form::kPictureHeight);
    // With a panel of 100 and a picture of 200, a client height of 500 gives the list 200. At a
    // height of 250 the picture begins right under the panel, the list shrinks to 0 and the
    // picture gets the remaining 150.
    MoveWindow(LIST, 0, vemto::form::kPanelHeight, width, pictureTop - vemto::form::kPanelHeight, TRUE);
    MoveWindow(PICTURE->Handle(), 0, pictureTop, width, std::max(0, height - pictureTop), TRUE);
}

// Reads the control itself; the form keeps no copy of the ticks that could fall behind them.
bool TVEMTO_MAIN::IsTicked(vemto::OptionBox box) const {
    HWND window = nullptr;
    switch (box) {
        case vemto::OptionBox::Start: window = C_s; break;
        case vemto::OptionBox::Length: window = C_l; break;
        case vemto::OptionBox::Channel: window = C_c; break;
        case vemto::OptionBox::Log: window = C_o; break;
        case vemto::OptionBox::Auto: window = C_a; break;
        case vemto::OptionBox::Rate: window = C_v; break;
        case vemto::OptionBox::Check: window = C_k; break;
        case vemto::OptionBox::Split: window = C_p; break;
    }
    return SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::u16string TVEMTO_MAIN::FieldText(vemto::OptionField field) const {
    // Whatever is neither Start nor Length reads E_c, so a new field needs a case of its own here.
    HWND window = field == vemto::OptionField::Start ? E_s : field == vemto::OptionField::Length ? E_l : E_c;
    return Utf16(WindowText(window));
}

void TVEMTO_MAIN::Append(std::u16string_view line) {
    // LB_ADDSTRING appends without selecting or scrolling (the list is unsorted).
    const std::wstring text = Wide(line);
    SendMessageW(LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The horizontal extent follows the widest line, so that the scroll bar reaches every line's end.
    const HDC dc = GetDC(LIST);
    // A DC from GetDC starts with the system font; measuring without the list's own font would
    // give the wrong width.
    const HGDIOBJ old = SelectObject(dc, font_);
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(LIST, dc);
    constexpr int kItemMargins = 6;  // the list box's own margins around an item's text
    // The extent only grows: a text 300 pixels wide sets it to 306, and a later one of 200 leaves
    // it there.
    if (extent.right + kItemMargins > widestLine_) {
        widestLine_ = extent.right + kItemMargins;
        SendMessageW(LIST, LB_SETHORIZONTALEXTENT, WPARAM(widestLine_), 0);
    }
}

int32_t TVEMTO_MAIN::LineCount() const { return int32_t(SendMessageW(LIST, LB_GETCOUNT, 0, 0)); }

void TVEMTO_MAIN::ShowRefusal(std::u16string_view text, std::u16string_view caption) {
    refusalBox(handle_, Wide(text), Wide(caption));
}

// Handles what is queued and returns without waiting, so that the window can repaint and react
// during long work. Handlers run in full, so a click or another drop may be handled nested inside
// the caller's own work.
void TVEMTO_MAIN::ProcessPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has taken the message out of the queue; if it were not posted again,
            // the outer loop would wait on after the window is gone.
            PostQuitMessage(int(message.wParam));  // leave it for the message loop
            return;
        }
        if (!IsDialogMessageW(handle_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

LRESULT TVEMTO_MAIN::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_SIZE:
            // Until the panel has been created there is nothing to place.
            if (Panel != nullptr) Layout();
            return 0;
        case WM_COMMAND:
            // For a notification from a control, lParam is the control's handle; it is 0 for a
            // command that comes from none.
            if (lParam != 0 && IsModeBox(reinterpret_cast<HWND>(lParam)) && HIWORD(wParam) == BN_CLICKED) {
                OnModeClicked(reinterpret_cast<HWND>(lParam));
            }
            if (lParam != 0 && reinterpret_cast<HWND>(lParam) == LIST && HIWORD(wParam) == LBN_SELCHANGE) {
                // The index is -1 when no line is selected.
                OnLineSelected(int32_t(SendMessageW(LIST, LB_GETCURSEL, 0, 0)));
            }
            return 0;
        case WM_CLOSE:
            // Saved while the controls still exist to be read; the default handling then destroys
            // the window. A form that is destroyed from code without WM_CLOSE saves nothing.
            SaveSettings();
            return DefWindowProcW(handle_, message, wParam, lParam);
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            // The default handling still needs the handle, so it is cleared afterwards; the
            // destructor then finds no window to destroy.
            const LRESULT result = DefWindowProcW(handle_, message, wParam, lParam);
            handle_ = nullptr;  // the user closed the window: nothing left to destroy
            return result;
        }
        default:
            return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

void TVEMTO_MAIN::OnDropFiles(HDROP drop) {
    // Releases the drop when handling it throws, too. DropPaths merely borrows the handle, so this
    // must not happen before the call below is over.
    struct Release {
        HDROP drop;
        ~Release() { DragFinish(drop); }
    } release{drop};
    vemto::OnDropFiles(*this, DropPaths(drop));
}

namespace {

std::function<void(const std::wstring&)>& ExceptionDisplay() {
    // Made on first use, so that it is ready whatever the order in which static objects are
    // initialised.
    static std::function<void(const std::wstring&)> display;
    return display;
}

}  // namespace

// An empty function brings the message box back.
void SetExceptionDisplay(std::function<void(const std::wstring&)> display) { ExceptionDisplay() = std::move(display); }

void ShowException(const std::wstring& message) {
    // A display that has been set replaces the message box altogether, so no modal box waits for
    // an answer.
    if (ExceptionDisplay()) {
        ExceptionDisplay()(message);
        return;
    }
    MessageBoxW(VEMTO_MAIN != nullptr ? VEMTO_MAIN->Handle() : nullptr, message.c_str(),
                Wide(vemto::window_texts::kTitle).c_str(), MB_ICONERROR | MB_OK);
}

int RunVemtoGui(HINSTANCE instance) {
    // Must come before the form is built: the captions and the hint in the list are translated as
    // the controls are created.
    vemto::SetLanguage(vemto::StartLanguage());
    // Covers the form's constructor as well, so a window that cannot be created is reported in a
    // box; the return value is 0 in that case too.
    ShowingExceptions([&] {
        TVEMTO_MAIN form(instance, Wide(vemto::window_texts::kTitle));
        ShowWindow(form.Handle(), SW_SHOWNORMAL);
        UpdateWindow(form.Handle());
        MSG message;
        // The result is 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
        // both.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Handles Tab and the other dialog keys. When it returns true it has already
            // dispatched the message, which must not be done twice.
            if (IsDialogMessageW(form.Handle(), &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    return 0;
}
