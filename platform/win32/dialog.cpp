// Dialogs from a template, built as a Windows dialog template in memory and run with
// DialogBoxIndirectParamW: the system's own dialog manager lays the controls out in dialog
// units of the template's font, moves the keyboard focus, and turns Return into the default
// button and Escape or the close button into IDCANCEL.
//
// Events reach the handler only for what the user did. The messages that change a control
// (BM_SETCHECK, TBM_SETPOS, CB_SETCURSEL) send no notification of their own; every change made
// through DialogControls also happens with `updating_` set, and the notifications are ignored
// while it is.
#include "platform/dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/fitted_picture.h"
#include "platform/win32/wide.h"

namespace orv::platform {
namespace {

// Classes of the predefined controls, by atom.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

// The font a Windows dialog uses: "MS Shell Dlg" maps to the system's dialog font.
constexpr wchar_t kFontName[] = L"MS Shell Dlg";
constexpr WORD kFontPoints = 8;

bool HasPixels(const Picture* picture) {
    return picture && picture->width > 0 && picture->height > 0 &&
           picture->rgb.size() >=
               static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 3;
}

// Buttons take "&" as the mark of a shortcut letter; our texts mean the character itself.
std::wstring ButtonText(const std::string& utf8) {
    std::wstring text;
    for (wchar_t c : win32::Widen(utf8)) {
        text += c;
        if (c == L'&') text += L'&';
    }
    return text;
}

bool IsButtonKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::kDefaultButton:
        case ControlKind::kButton:
        case ControlKind::kGroupBox:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            return true;
        default:
            return false;
    }
}

// The bytes of a DLGTEMPLATE and its DLGITEMTEMPLATEs, as DialogBoxIndirect reads them: WORDs,
// strings of WCHARs ending in 0, each item starting on a DWORD boundary.
class TemplateWriter {
  public:
    void Word(WORD value) { words_.push_back(value); }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Short(int32_t value) {
        Word(static_cast<WORD>(static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767))));
    }
    void Text(const std::wstring& text) {
        for (wchar_t c : text) Word(static_cast<WORD>(c));
        Word(0);
    }
    void AlignDword() {
        if (words_.size() % 2) Word(0);
    }
    // The words in memory that DWORD reads may use: a vector of DWORDs' storage.
    const DLGTEMPLATE* Finish() {
        storage_.assign((words_.size() + 1) / 2, 0);
        std::memcpy(storage_.data(), words_.data(), words_.size() * sizeof(WORD));
        return reinterpret_cast<const DLGTEMPLATE*>(storage_.data());
    }

  private:
    std::vector<WORD> words_;
    std::vector<DWORD> storage_;
};

// Style and class of a control's window.
struct ItemClass {
    DWORD style = 0;
    WORD atom = 0;                  // a predefined class, or 0 for `name`
    const wchar_t* name = nullptr;  // a registered class by name
};

ItemClass ClassOf(const DialogControl& control, bool firstOfGroup) {
    constexpr DWORD kTab = WS_TABSTOP;
    const DWORD group = firstOfGroup ? WS_GROUP : 0;
    switch (control.kind) {
        case ControlKind::kDefaultButton:
            return {BS_DEFPUSHBUTTON | kTab | group, kButtonAtom};
        case ControlKind::kButton:
            return {BS_PUSHBUTTON | kTab | group, kButtonAtom};
        case ControlKind::kGroupBox:
            return {BS_GROUPBOX | group, kButtonAtom};
        case ControlKind::kDropList:
            return {CBS_DROPDOWNLIST | WS_VSCROLL | kTab | group, kComboBoxAtom};
        case ControlKind::kCheckBox:
            return {BS_AUTOCHECKBOX | kTab | group, kButtonAtom};
        case ControlKind::kRadioButton:
            // The group's first button is the one Tab stops at; the arrow keys move within it.
            return {BS_AUTORADIOBUTTON | (firstOfGroup ? kTab : 0) | group, kButtonAtom};
        case ControlKind::kLabel:
            // The template's labels are one line high: a text wider than its rectangle is cut at
            // the right rather than wrapped onto a second line nobody sees.
            return {SS_LEFTNOWORDWRAP | SS_NOPREFIX | group, kStaticAtom};
        case ControlKind::kCenteredLabel:
            return {SS_CENTER | SS_NOPREFIX | group, kStaticAtom};
        case ControlKind::kSlider:
            return {TBS_HORZ | TBS_NOTICKS | TBS_BOTH | kTab | group, 0, TRACKBAR_CLASSW};
        case ControlKind::kPicture:
            return {SS_OWNERDRAW | group, kStaticAtom};
    }
    return {SS_LEFT | group, kStaticAtom};
}

class Win32Dialog final : public DialogControls {
  public:
    Win32Dialog(const DialogTemplate& dialog, DialogHandler& handler)
        : dialog_(dialog), handler_(handler) {}
    Win32Dialog(const Win32Dialog&) = delete;
    Win32Dialog& operator=(const Win32Dialog&) = delete;

    // Runs the dialog owned by `owner` (may be null); -1 with `error` set when it cannot.
    int32_t Run(HWND owner, std::string* error);

    void SetChecked(int32_t id, bool checked) override;
    bool Checked(int32_t id) override;
    void SetEnabled(int32_t id, bool enabled) override;
    void SetText(int32_t id, const std::string& text) override;
    void SetSliderPosition(int32_t id, int32_t position) override;
    int32_t SliderPosition(int32_t id) override;
    void AddListEntry(int32_t id, const std::string& text) override;
    void SelectListEntry(int32_t id, int32_t index) override;
    int32_t SelectedListEntry(int32_t id) override;
    std::string ListEntryText(int32_t id, int32_t index) override;
    void Close(int32_t result) override;
    int32_t RunChild(const DialogTemplate& dialog, DialogHandler& handler) override;

  private:
    struct Control {
        int32_t id = -1;
        ControlKind kind = ControlKind::kLabel;
        HWND window = nullptr;
        int group = 0;                     // radio buttons: which run of them this one is in
        FittedPicture picture;             // pictures, made ready for drawing once
        int32_t position = 0;              // sliders: the last position the handler knows of
        bool chosen = false;               // radio buttons: chosen when the handler last heard
    };

    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void Initialize();
    void CentreOnOwner();
    void OnControlCommand(WORD id, WORD code, HWND from);
    void OnScroll(HWND from);
    void DrawPicture(const DRAWITEMSTRUCT& item);
    void NoteChoice(int group);

    Control* Find(int32_t id, ControlKind kind);
    Control* Find(int32_t id);
    Control* FindToggle(int32_t id);

    bool FromUser() const { return !updating_ && !inChild_ && !closed_; }
    void Command(int32_t id) {
        if (FromUser()) handler_.OnCommand(*this, id);
    }

    // Sets `updating_` for the life of the guard.
    class Updating {
      public:
        explicit Updating(Win32Dialog* dialog) : dialog_(dialog), was_(dialog->updating_) {
            dialog_->updating_ = true;
        }
        ~Updating() { dialog_->updating_ = was_; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

      private:
        Win32Dialog* dialog_;
        bool was_;
    };

    const DialogTemplate& dialog_;
    DialogHandler& handler_;
    HWND window_ = nullptr;
    std::vector<Control> controls_;
    bool updating_ = false;
    bool inChild_ = false;
    bool closed_ = false;
    int32_t result_ = kDialogCancel;
};

int32_t Win32Dialog::Run(HWND owner, std::string* error) {
    TemplateWriter out;
    // The dialog: a captioned pop-up with a close button, in the template's font, centred on
    // the work area (and then on its owner, if it has one).
    out.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    out.Dword(0);
    out.Word(static_cast<WORD>(dialog_.controls.size()));
    out.Short(0);
    out.Short(0);
    out.Short(dialog_.width);
    out.Short(dialog_.height);
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Text(win32::Widen(dialog_.title));
    out.Word(kFontPoints);
    out.Text(kFontName);

    controls_.clear();
    int group = 0;
    bool inRadios = false;
    for (const DialogControl& control : dialog_.controls) {
        // Each control starts a group of its own but for a run of radio buttons, which is one.
        const bool radio = control.kind == ControlKind::kRadioButton;
        const bool first = !(radio && inRadios);
        if (radio && first) ++group;
        inRadios = radio;
        const ItemClass item = ClassOf(control, first);

        out.AlignDword();
        out.Dword(item.style | WS_CHILD | WS_VISIBLE);
        out.Dword(control.kind == ControlKind::kPicture ? WS_EX_STATICEDGE : 0);
        out.Short(control.rect.x);
        out.Short(control.rect.y);
        out.Short(control.rect.width);
        out.Short(control.rect.height);
        out.Word(static_cast<WORD>(control.id));  // -1 is 0xFFFF, the id of controls nobody asks about
        if (item.name) {
            out.Text(item.name);
        } else {
            out.Word(0xFFFF);
            out.Word(item.atom);
        }
        const bool hasText = control.kind != ControlKind::kDropList &&
                             control.kind != ControlKind::kSlider &&
                             control.kind != ControlKind::kPicture;
        out.Text(!hasText ? std::wstring()
                 : IsButtonKind(control.kind) ? ButtonText(control.text)
                                              : win32::Widen(control.text));
        out.Word(0);  // no creation data

        Control entry;
        entry.id = control.id;
        entry.kind = control.kind;
        entry.group = radio ? group : 0;
        if (HasPixels(control.picture)) entry.picture = FittedPicture(*control.picture);
        entry.position = control.minimum;
        controls_.push_back(entry);
    }

    SetLastError(0);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), out.Finish(), owner, Procedure,
                                reinterpret_cast<LPARAM>(this));
    if (result == -1) {
        if (error) *error = "cannot create the dialog: " + win32::ErrorText(GetLastError());
        return -1;
    }
    return result_;
}

INT_PTR CALLBACK Win32Dialog::Procedure(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        auto* dialog = reinterpret_cast<Win32Dialog*>(lparam);
        dialog->window_ = window;
    }
    auto* dialog = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return dialog ? dialog->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR Win32Dialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            Initialize();
            return TRUE;  // the first control that takes Tab has the keyboard
        case WM_COMMAND:
            OnControlCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
            return TRUE;
        case WM_HSCROLL:
            OnScroll(reinterpret_cast<HWND>(lparam));
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item->CtlType != ODT_STATIC) return FALSE;
            DrawPicture(*item);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void Win32Dialog::Initialize() {
    {
        Updating updating(this);
        HWND previous = nullptr;
        for (Control& control : controls_) {
            // Controls are created in template order: the next window after the one before.
            control.window = previous ? GetWindow(previous, GW_HWNDNEXT)
                                      : GetWindow(window_, GW_CHILD);
            previous = control.window;
            if (control.kind == ControlKind::kDefaultButton) {
                SendMessageW(window_, DM_SETDEFID, static_cast<WPARAM>(control.id & 0xFFFF), 0);
            }
        }
        for (size_t i = 0; i < controls_.size(); ++i) {
            const DialogControl& slider = dialog_.controls[i];
            const Control& control = controls_[i];
            if (control.kind != ControlKind::kSlider || !control.window) continue;
            const int32_t high = std::max(slider.minimum, slider.maximum);
            SendMessageW(control.window, TBM_SETRANGEMIN, FALSE, slider.minimum);
            SendMessageW(control.window, TBM_SETRANGEMAX, FALSE, high);
            SendMessageW(control.window, TBM_SETLINESIZE, 0, 1);
            SendMessageW(control.window, TBM_SETPAGESIZE, 0,
                         std::max(1, (high - slider.minimum) / 5));
            SendMessageW(control.window, TBM_SETPOS, TRUE, slider.minimum);
        }
    }
    CentreOnOwner();
    handler_.OnInit(*this);
    if (closed_) EndDialog(window_, result_);  // closed before it was shown
}

// Centres the dialog over its owner, kept inside the work area of the owner's monitor.
void Win32Dialog::CentreOnOwner() {
    HWND owner = GetWindow(window_, GW_OWNER);
    if (!owner) return;
    RECT parent, own;
    if (!GetWindowRect(owner, &parent) || !GetWindowRect(window_, &own)) return;
    const int width = own.right - own.left, height = own.bottom - own.top;
    int x = parent.left + (parent.right - parent.left - width) / 2;
    int y = parent.top + (parent.bottom - parent.top - height) / 2;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        x = std::max<int>(area.left, std::min<int>(x, area.right - width));
        y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    }
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Dialog::OnControlCommand(WORD id, WORD code, HWND from) {
    // Escape and the close button come as IDCANCEL, Return with no default button as IDOK,
    // from no control.
    if (!from) {
        if (id == IDCANCEL || id == IDOK) Command(id);
        return;
    }
    const int32_t wanted = id == 0xFFFF ? -1 : id;
    for (const Control& control : controls_) {
        if (control.window != from) continue;
        switch (control.kind) {
            case ControlKind::kDefaultButton:
            case ControlKind::kButton:
            case ControlKind::kCheckBox:
                if (code == BN_CLICKED) Command(wanted);
                break;
            case ControlKind::kRadioButton:
                // Only the button chosen reports, not one clicked again while chosen already
                // or turned off because another of its group was chosen.
                if (code == BN_CLICKED) {
                    const bool news = !control.chosen &&
                                      SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
                    NoteChoice(control.group);
                    if (news) Command(wanted);
                }
                break;
            case ControlKind::kDropList:
                if (code == CBN_SELCHANGE) Command(wanted);
                break;
            default:
                break;
        }
        return;
    }
    // IDCANCEL from Escape names the Cancel button when there is one; any other control the
    // dialog manager speaks for.
    if (id == IDCANCEL || id == IDOK) Command(id);
}

// Remembers which radio button of `group` is chosen now.
void Win32Dialog::NoteChoice(int group) {
    for (Control& control : controls_) {
        if (control.kind == ControlKind::kRadioButton && control.group == group) {
            control.chosen = SendMessageW(control.window, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
    }
}

// Every way of moving a trackbar comes here (the arrow and page keys, Home and End, clicks on
// its channel, the wheel, the thumb dragged and let go), often twice for one move (a move, then
// the end of it): the handler hears of each new position once.
void Win32Dialog::OnScroll(HWND from) {
    for (Control& control : controls_) {
        if (control.window != from || control.kind != ControlKind::kSlider) continue;
        const auto position = static_cast<int32_t>(SendMessageW(from, TBM_GETPOS, 0, 0));
        if (position == control.position || !FromUser()) return;
        control.position = position;
        handler_.OnSliderMoved(*this, control.id, position);
        return;
    }
}

// The picture fills the control's inside, scaled keeping its proportions and centred, with black
// bars where the proportions differ (FitPicture, platform/display.h), as on Linux.
void Win32Dialog::DrawPicture(const DRAWITEMSTRUCT& item) {
    const RECT& box = item.rcItem;
    FillRect(item.hDC, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (const Control& control : controls_) {
        if (control.window == item.hwndItem) control.picture.Draw(item.hDC, box);
    }
}

Win32Dialog::Control* Win32Dialog::Find(int32_t id) {
    if (id == -1) return nullptr;
    for (Control& control : controls_) {
        if (control.id == id && control.window) return &control;
    }
    return nullptr;
}

Win32Dialog::Control* Win32Dialog::Find(int32_t id, ControlKind kind) {
    Control* control = Find(id);
    return control && control->kind == kind ? control : nullptr;
}

Win32Dialog::Control* Win32Dialog::FindToggle(int32_t id) {
    Control* control = Find(id);
    if (!control) return nullptr;
    const bool toggle =
        control->kind == ControlKind::kCheckBox || control->kind == ControlKind::kRadioButton;
    return toggle ? control : nullptr;
}

// DialogControls -----------------------------------------------------------------------------

void Win32Dialog::SetChecked(int32_t id, bool checked) {
    Control* control = FindToggle(id);
    if (!control) return;
    Updating updating(this);
    if (checked && control->kind == ControlKind::kRadioButton) {
        // One button of a group is chosen: the others of it are turned off.
        for (const Control& other : controls_) {
            if (other.kind == ControlKind::kRadioButton && other.group == control->group &&
                &other != control) {
                SendMessageW(other.window, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }
    SendMessageW(control->window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (control->kind == ControlKind::kRadioButton) NoteChoice(control->group);
}

bool Win32Dialog::Checked(int32_t id) {
    Control* control = FindToggle(id);
    return control && SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Dialog::SetEnabled(int32_t id, bool enabled) {
    if (Control* control = Find(id)) EnableWindow(control->window, enabled);
}

void Win32Dialog::SetText(int32_t id, const std::string& text) {
    Control* control = Find(id);
    if (!control) return;
    Updating updating(this);
    switch (control->kind) {
        case ControlKind::kDefaultButton:
        case ControlKind::kButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
        case ControlKind::kGroupBox:
            SetWindowTextW(control->window, ButtonText(text).c_str());
            break;
        case ControlKind::kLabel:
        case ControlKind::kCenteredLabel:
            SetWindowTextW(control->window, win32::Widen(text).c_str());
            break;
        case ControlKind::kDropList:
        case ControlKind::kSlider:
        case ControlKind::kPicture:
            break;
    }
}

void Win32Dialog::SetSliderPosition(int32_t id, int32_t position) {
    Control* control = Find(id, ControlKind::kSlider);
    if (!control) return;
    Updating updating(this);
    SendMessageW(control->window, TBM_SETPOS, TRUE, position);  // kept inside the range
    control->position = static_cast<int32_t>(SendMessageW(control->window, TBM_GETPOS, 0, 0));
}

int32_t Win32Dialog::SliderPosition(int32_t id) {
    Control* control = Find(id, ControlKind::kSlider);
    return control ? static_cast<int32_t>(SendMessageW(control->window, TBM_GETPOS, 0, 0)) : 0;
}

void Win32Dialog::AddListEntry(int32_t id, const std::string& text) {
    Control* control = Find(id, ControlKind::kDropList);
    if (!control) return;
    Updating updating(this);
    const std::wstring wide = win32::Widen(text);
    SendMessageW(control->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32Dialog::SelectListEntry(int32_t id, int32_t index) {
    Control* control = Find(id, ControlKind::kDropList);
    if (!control) return;
    const auto count = static_cast<int32_t>(SendMessageW(control->window, CB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) index = -1;
    Updating updating(this);
    SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int32_t Win32Dialog::SelectedListEntry(int32_t id) {
    Control* control = Find(id, ControlKind::kDropList);
    if (!control) return -1;
    const LRESULT index = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int32_t>(index);
}

std::string Win32Dialog::ListEntryText(int32_t id, int32_t index) {
    Control* control = Find(id, ControlKind::kDropList);
    if (!control || index < 0) return "";
    const LRESULT length = SendMessageW(control->window, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) return "";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(control->window, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    if (copied == CB_ERR || copied < 0) return "";
    return win32::Narrow(text.data(), static_cast<size_t>(copied));
}

void Win32Dialog::Close(int32_t result) {
    if (closed_) return;
    closed_ = true;
    result_ = result;
    // The dialog manager ends its loop once the message being handled has been.
    if (window_) EndDialog(window_, result);
}

int32_t Win32Dialog::RunChild(const DialogTemplate& dialog, DialogHandler& handler) {
    inChild_ = true;
    Win32Dialog child(dialog, handler);
    // Owned by this dialog, which the dialog manager disables while the child runs.
    const int32_t result = child.Run(window_, nullptr);
    inChild_ = false;
    return result;
}

}  // namespace

int32_t RunDialog(const DialogTemplate& dialog, DialogHandler& handler, uint64_t parent,
                  std::string* error) {
    INITCOMMONCONTROLSEX classes = {};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_BAR_CLASSES;  // the trackbar
    if (!InitCommonControlsEx(&classes)) {
        if (error) *error = "cannot register the trackbar control";
        return -1;
    }
    // A window of another program that no longer exists (or never did) is no owner.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
    if (owner && !IsWindow(owner)) owner = nullptr;
    Win32Dialog window(dialog, handler);
    return window.Run(owner, error);
}

}  // namespace orv::platform
