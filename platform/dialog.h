// Modal dialogs built from a template: the settings dialog and its About box.
//
// A dialog is described as plain data (a title, a size and a list of controls, each with an id,
// a kind, a text and a rectangle) and run modally by the backend with the system's own widgets.
// What the controls do is not the backend's business: it tells a DialogHandler what the user did
// (a button pressed, a check box or radio button clicked, a list entry chosen, a slider moved)
// and the handler reads and sets the controls through DialogControls. So the logic of a dialog
// can be driven in tests with no display at all, by calling the handler with controls of the
// test's own.
//
// Rectangles are in dialog units, which follow the dialog's font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its line height. A layout
// drawn for one font therefore keeps its proportions under another.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace orv::platform {

enum class ControlKind {
    kDefaultButton,  // a push button that Return presses too
    kButton,
    kGroupBox,       // a frame with a caption around other controls; no events
    kDropList,       // choose one of the entries added at run time
    kCheckBox,       // the check mark turns over when clicked, then the handler hears of it
    kRadioButton,    // consecutive radio buttons form a group; one of them is chosen
    kLabel,          // text, left-aligned
    kCenteredLabel,  // text, centred in its rectangle, several lines where it holds "\n"
    kSlider,         // an integer position from `minimum` to `maximum`, no tick marks
    kPicture,        // `picture` in a sunken frame over the rectangle, filling the frame
                     // keeping its proportions: centred, black bars where the frame's
                     // proportions differ (see Picture in display.h)
};

struct DialogRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct DialogControl {
    int32_t id = -1;  // what the handler is told; -1 for controls nobody asks about
    ControlKind kind = ControlKind::kLabel;
    std::string text;
    DialogRect rect;
    int32_t minimum = 0, maximum = 0;  // sliders
    const Picture* picture = nullptr;  // pictures; must outlive the dialog
};

inline DialogControl MakeControl(int32_t id, ControlKind kind, std::string text, DialogRect rect) {
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.text = std::move(text);
    control.rect = rect;
    return control;
}

struct DialogTemplate {
    std::string title;
    int32_t width = 0, height = 0;  // dialog units
    std::vector<DialogControl> controls;
};

// The results of a dialog that closes without its handler choosing one.
constexpr int32_t kDialogOk = 1;
constexpr int32_t kDialogCancel = 2;  // also when the user closes the window or presses Escape

class DialogHandler;

// The controls of a running dialog, by id. Setting a control's state here does not call the
// handler back. An unknown id is ignored (and reads as unchecked, position 0, no entry).
class DialogControls {
  public:
    virtual ~DialogControls() = default;
    virtual void SetChecked(int32_t id, bool checked) = 0;
    virtual bool Checked(int32_t id) = 0;
    virtual void SetEnabled(int32_t id, bool enabled) = 0;
    virtual void SetText(int32_t id, const std::string& text) = 0;
    virtual void SetSliderPosition(int32_t id, int32_t position) = 0;
    virtual int32_t SliderPosition(int32_t id) = 0;
    virtual void AddListEntry(int32_t id, const std::string& text) = 0;
    // -1 chooses no entry.
    virtual void SelectListEntry(int32_t id, int32_t index) = 0;
    // The chosen entry's index, -1 when none is chosen.
    virtual int32_t SelectedListEntry(int32_t id) = 0;
    virtual std::string ListEntryText(int32_t id, int32_t index) = 0;
    // Ends the dialog once the handler returns; RunDialog then returns `result`.
    virtual void Close(int32_t result) = 0;
    // Runs another dialog modally above this one and returns its result.
    virtual int32_t RunChild(const DialogTemplate& dialog, DialogHandler& handler) = 0;
};

class DialogHandler {
  public:
    virtual ~DialogHandler() = default;
    // Once, after the controls exist and before the dialog is shown.
    virtual void OnInit(DialogControls& controls) = 0;
    // A button pressed, a check box or radio button clicked, a list entry chosen by the user.
    // Closing the window, or Escape, comes as kDialogCancel, Return as the default button's id.
    // The dialog stays open until the handler calls Close.
    virtual void OnCommand(DialogControls& controls, int32_t id) = 0;
    // The user moved a slider, in any way (mouse, wheel, keyboard); `position` is the new one.
    virtual void OnSliderMoved(DialogControls& controls, int32_t id, int32_t position) = 0;
};

// Runs `dialog` modally, centred on the screen (or on `parent`), and returns the result the
// handler closed it with. `parent` is the system's id of a window (an X11 window number) the
// dialog is to stay above, 0 for none; an id that names no window is ignored. Returns -1 with
// `error` set when no dialog can be shown (no display, for one).
int32_t RunDialog(const DialogTemplate& dialog, DialogHandler& handler, uint64_t parent,
                  std::string* error);

}  // namespace orv::platform
