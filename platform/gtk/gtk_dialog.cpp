// Dialogs from a template, with GTK 3 widgets placed at their rectangles in a GtkLayout.
//
// Each run has a window of its own and a nested main loop that the handler ends through
// Close. Events reach the handler only for what the user did: every change the program makes
// through DialogControls happens with `updating_` set, and the signal callbacks ignore it.
#include "platform/dialog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orv::platform {
namespace {

// The style class of our dialog windows; the style sheet below applies under it only.
constexpr char kStyleClass[] = "orvello-dialog";

// The theme's controls are drawn for roomy layouts (Adwaita pads a button to 34 pixels high);
// a dialog laid out in dialog units gives them about two lines of text. This trims the padding
// and minimum sizes so that each control fits its rectangle and keeps the theme's look.
constexpr char kStyleSheet[] = R"css(
.orvello-dialog button {
    min-height: 0;
    min-width: 0;
    padding: 0 8px;
}
.orvello-dialog checkbutton, .orvello-dialog radiobutton {
    min-height: 0;
    padding: 0;
}
.orvello-dialog check, .orvello-dialog radio {
    margin: 0 4px 0 1px;
}
.orvello-dialog combobox button {
    padding: 2px 6px;
}
.orvello-dialog combobox arrow {
    min-height: 0;
}
.orvello-dialog scale {
    min-height: 0;
    padding: 7px 10px;
}
)css";

// Pixels per dialog unit, horizontally and vertically, for the font `widget` draws with.
struct DialogUnits {
    double x = 2.0, y = 2.0;

    static DialogUnits Of(GtkWidget* widget) {
        PangoLayout* layout = gtk_widget_create_pango_layout(
            widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        DialogUnits units;
        if (width > 0) units.x = width / 52.0 / 4.0;  // a quarter of the average character
        if (height > 0) units.y = height / 8.0;       // an eighth of the line
        return units;
    }

    // Edges are converted rather than sizes, so that controls that meet in dialog units meet
    // in pixels too.
    int X(int32_t units) const { return static_cast<int>(std::lround(units * x)); }
    int Y(int32_t units) const { return static_cast<int>(std::lround(units * y)); }
    GdkRectangle Pixels(const DialogRect& r) const {
        GdkRectangle p;
        p.x = X(r.x);
        p.y = Y(r.y);
        p.width = std::max(0, X(r.x + r.width) - p.x);
        p.height = std::max(0, Y(r.y + r.height) - p.y);
        return p;
    }
};

// GTK is set up once per process; a failure (no display) is tried again on the next dialog.
bool StartGtk(std::string* error) {
    static bool once = [] {
        // The program parses and prints numbers in the C locale: GTK must not change it.
        gtk_disable_setlocale();
        // X11 first: a dialog can then stay above a window named by its X11 id.
        gdk_set_allowed_backends("x11,*");
        if (!g_get_prgname()) g_set_prgname("orvello");
        return true;
    }();
    (void)once;
    static bool started = false;
    if (!started) started = gtk_init_check(nullptr, nullptr);
    if (started) return true;
    if (error) {
        const char* name = std::getenv("DISPLAY");
        *error = name && *name
                     ? std::string("no display for the dialog: cannot open display ") + name
                     : std::string("no display for the dialog: DISPLAY is not set");
    }
    return false;
}

void AddStyleSheetOnce() {
    static bool added = false;
    if (added) return;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyleSheet, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    added = true;
}

// A window of another program, by its X11 id, or null when the id names no window.
GdkWindow* ForeignWindow(uint64_t id) {
    if (id == 0) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    // Looks the window up under an error trap of its own: a stale id gives null.
    return gdk_x11_window_foreign_new_for_display(display, static_cast<::Window>(id));
}

bool HasPixels(const Picture* picture) {
    return picture && picture->width > 0 && picture->height > 0 &&
           picture->rgb.size() >=
               static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 3;
}

// The picture of a picture control's drawing area, and the same scaled to the size it was last
// drawn at (kept so that redrawing does not scale it again).
constexpr char kPictureKey[] = "orvello-picture";
constexpr char kScaledPictureKey[] = "orvello-scaled-picture";

// Draws the picture filling the area keeping its proportions, on black.
gboolean DrawPicture(GtkWidget* area, cairo_t* cairo, gpointer) {
    auto* pixbuf = static_cast<GdkPixbuf*>(g_object_get_data(G_OBJECT(area), kPictureKey));
    cairo_set_source_rgb(cairo, 0.0, 0.0, 0.0);
    cairo_paint(cairo);
    const PicturePlace place =
        FitPicture(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                   gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
    if (place.width <= 0) return TRUE;
    auto* scaled = static_cast<GdkPixbuf*>(g_object_get_data(G_OBJECT(area), kScaledPictureKey));
    if (!scaled || gdk_pixbuf_get_width(scaled) != place.width ||
        gdk_pixbuf_get_height(scaled) != place.height) {
        scaled = gdk_pixbuf_scale_simple(pixbuf, place.width, place.height, GDK_INTERP_BILINEAR);
        if (!scaled) return TRUE;
        g_object_set_data_full(G_OBJECT(area), kScaledPictureKey, scaled, g_object_unref);
    }
    gdk_cairo_set_source_pixbuf(cairo, scaled, place.x, place.y);
    cairo_paint(cairo);
    return TRUE;
}

// Where a control's widget goes, in pixels; -1 for a size the widget chooses itself.
GdkRectangle Placement(const DialogControl& control, const DialogUnits& units) {
    GdkRectangle at = units.Pixels(control.rect);
    switch (control.kind) {
        case ControlKind::kDropList:
            at.height = -1;  // its own height: the rectangle includes the drop-down part
            break;
        case ControlKind::kGroupBox:
            if (control.text.empty()) {
                // A frame with a caption draws its top line through the caption's middle, one
                // without at its top: half a line down puts both lines at the same height.
                const int half = units.Y(control.rect.y + 4) - at.y;
                at.y += half;
                at.height = std::max(0, at.height - half);
            }
            break;
        default:
            break;
    }
    return at;
}

class GtkDialog final : public DialogControls {
  public:
    GtkDialog(const DialogTemplate& dialog, DialogHandler& handler);
    ~GtkDialog() override;
    GtkDialog(const GtkDialog&) = delete;
    GtkDialog& operator=(const GtkDialog&) = delete;

    // Shows the dialog above `parent` (ours) or `foreign` (another program's), either may be
    // null, and returns the result the handler closes it with.
    int32_t Run(GtkWindow* parent, GdkWindow* foreign);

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
        GtkDialog* owner = nullptr;
        int32_t id = -1;
        ControlKind kind = ControlKind::kLabel;
        GtkWidget* widget = nullptr;
    };

    GtkWidget* MakeWidget(const DialogControl& control, GtkWidget** radioGroup);
    void Connect(Control* control);
    Control* Find(int32_t id);
    GtkWidget* Find(int32_t id, ControlKind kind);
    GtkWidget* FindToggle(int32_t id);
    void FocusFirstControl();
    void PlaceOver(GdkWindow* foreign);

    // True when an event is the user's and the handler should hear of it.
    bool FromUser() const { return !updating_ && !inChild_ && !closed_; }
    void Command(int32_t id) {
        if (FromUser()) handler_.OnCommand(*this, id);
    }

    static void OnToggled(GtkToggleButton* button, Control* control);
    static void OnClicked(GtkButton* button, Control* control);
    static void OnListChanged(GtkComboBox* combo, Control* control);
    static void OnValueChanged(GtkRange* range, Control* control);
    static gboolean OnDelete(GtkWidget* window, GdkEvent* event, GtkDialog* dialog);
    static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, GtkDialog* dialog);

    // Sets `updating_` for the life of the guard.
    class Updating {
      public:
        explicit Updating(GtkDialog* dialog) : dialog_(dialog), was_(dialog->updating_) {
            dialog_->updating_ = true;
        }
        ~Updating() { dialog_->updating_ = was_; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

      private:
        GtkDialog* dialog_;
        bool was_;
    };

    DialogHandler& handler_;
    GtkWidget* window_ = nullptr;
    GtkWidget* layout_ = nullptr;  // holds the controls
    GMainLoop* loop_ = nullptr;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<GtkWidget*> hiddenRadios_;  // one per radio group
    bool updating_ = false;
    bool inChild_ = false;
    bool closed_ = false;
    int32_t result_ = kDialogCancel;
};

GtkDialog::GtkDialog(const DialogTemplate& dialog, DialogHandler& handler) : handler_(handler) {
    Updating updating(this);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), kStyleClass);
    gtk_window_set_title(GTK_WINDOW(window_), dialog.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);

    const DialogUnits units = DialogUnits::Of(window_);
    // A GtkLayout rather than a GtkFixed: its size is the template's whatever its children
    // would like (a GtkFixed grows to their natural sizes, a wrapping label's being its text on
    // one line), and the window's size is the layout's.
    const int width = units.X(dialog.width), height = units.Y(dialog.height);
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_layout_set_size(GTK_LAYOUT(layout_), static_cast<guint>(std::max(width, 1)),
                        static_cast<guint>(std::max(height, 1)));
    gtk_widget_set_size_request(layout_, width, height);
    gtk_container_add(GTK_CONTAINER(window_), layout_);

    GtkWidget* radioGroup = nullptr;  // the hidden first member of the current radio group
    for (const DialogControl& control : dialog.controls) {
        if (control.kind != ControlKind::kRadioButton) radioGroup = nullptr;
        GtkWidget* widget = MakeWidget(control, &radioGroup);
        if (!widget) continue;
        const GdkRectangle at = Placement(control, units);
        gtk_widget_set_size_request(widget, at.width, at.height);
        gtk_layout_put(GTK_LAYOUT(layout_), widget, at.x, at.y);
        if (control.kind == ControlKind::kDefaultButton) {
            gtk_widget_set_can_default(widget, TRUE);
            gtk_window_set_default(GTK_WINDOW(window_), widget);
        }
        auto entry = std::make_unique<Control>();
        entry->owner = this;
        entry->id = control.id;
        entry->kind = control.kind;
        entry->widget = widget;
        Connect(entry.get());
        controls_.push_back(std::move(entry));
    }
}

GtkDialog::~GtkDialog() {
    closed_ = true;  // the widgets' last signals go nowhere
    if (window_) gtk_widget_destroy(window_);
    if (loop_) g_main_loop_unref(loop_);
}

GtkWidget* GtkDialog::MakeWidget(const DialogControl& control, GtkWidget** radioGroup) {
    const char* text = control.text.c_str();
    switch (control.kind) {
        case ControlKind::kDefaultButton:
        case ControlKind::kButton:
            return gtk_button_new_with_label(text);
        case ControlKind::kGroupBox:
            return gtk_frame_new(control.text.empty() ? nullptr : text);
        case ControlKind::kDropList:
            return gtk_combo_box_text_new();
        case ControlKind::kCheckBox:
            return gtk_check_button_new_with_label(text);
        case ControlKind::kRadioButton: {
            if (!*radioGroup) {
                // A hidden member holds the group's choice while none of the visible buttons
                // is chosen, as at the start and after SetChecked(id, false).
                *radioGroup = gtk_radio_button_new(nullptr);
                gtk_widget_set_no_show_all(*radioGroup, TRUE);
                hiddenRadios_.push_back(*radioGroup);
                gtk_layout_put(GTK_LAYOUT(layout_), *radioGroup, 0, 0);
            }
            return gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(*radioGroup), text);
        }
        case ControlKind::kLabel:
        case ControlKind::kCenteredLabel: {
            GtkWidget* label = gtk_label_new(text);
            const bool centred = control.kind == ControlKind::kCenteredLabel;
            gtk_label_set_xalign(GTK_LABEL(label), centred ? 0.5f : 0.0f);
            gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
            if (centred) {
                gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
                gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
            }
            return label;
        }
        case ControlKind::kSlider: {
            const double low = control.minimum;
            const double high = std::max(control.minimum, control.maximum);
            const double page = std::max(1, (control.maximum - control.minimum) / 5);
            GtkAdjustment* range = gtk_adjustment_new(low, low, high, 1.0, page, 0.0);
            GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, range);
            gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
            gtk_scale_set_digits(GTK_SCALE(scale), 0);
            gtk_range_set_round_digits(GTK_RANGE(scale), 0);
            return scale;
        }
        case ControlKind::kPicture: {
            const Picture* picture = control.picture;
            GtkWidget* frame = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
            if (HasPixels(picture)) {
                GBytes* bytes = g_bytes_new(picture->rgb.data(), picture->rgb.size());
                GdkPixbuf* pixbuf =
                    gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, FALSE, 8, picture->width,
                                              picture->height, picture->width * 3);
                g_bytes_unref(bytes);
                GtkWidget* area = gtk_drawing_area_new();
                g_object_set_data_full(G_OBJECT(area), kPictureKey, pixbuf, g_object_unref);
                g_signal_connect(area, "draw", G_CALLBACK(DrawPicture), nullptr);
                gtk_container_add(GTK_CONTAINER(frame), area);
            }
            return frame;
        }
    }
    return nullptr;
}

void GtkDialog::Connect(Control* control) {
    GtkWidget* widget = control->widget;
    switch (control->kind) {
        case ControlKind::kDefaultButton:
        case ControlKind::kButton:
            g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), control);
            break;
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), control);
            break;
        case ControlKind::kDropList:
            g_signal_connect(widget, "changed", G_CALLBACK(OnListChanged), control);
            break;
        case ControlKind::kSlider:
            g_signal_connect(widget, "value-changed", G_CALLBACK(OnValueChanged), control);
            break;
        case ControlKind::kGroupBox:
        case ControlKind::kLabel:
        case ControlKind::kCenteredLabel:
        case ControlKind::kPicture:
            break;
    }
}

int32_t GtkDialog::Run(GtkWindow* parent, GdkWindow* foreign) {
    handler_.OnInit(*this);
    if (closed_) return result_;  // closed before it was shown

    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(window_), parent);
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    }
    FocusFirstControl();
    gtk_widget_show_all(layout_);
    if (foreign) {
        gtk_widget_realize(window_);
        gdk_window_set_transient_for(gtk_widget_get_window(window_), foreign);
        PlaceOver(foreign);
    }
    // Shown first, then presented: presenting a shown window also gives it the keyboard,
    // which a desktop with no window manager would not do.
    gtk_widget_show(window_);
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);

    loop_ = g_main_loop_new(nullptr, FALSE);
    if (!closed_) g_main_loop_run(loop_);
    gtk_widget_hide(window_);
    return result_;
}

// As a dialog of the system's own does: the first control in template order that takes the
// keyboard has it when the dialog opens (so Return presses the focused button).
void GtkDialog::FocusFirstControl() {
    for (const auto& control : controls_) {
        switch (control->kind) {
            case ControlKind::kDefaultButton:
            case ControlKind::kButton:
            case ControlKind::kDropList:
            case ControlKind::kCheckBox:
            case ControlKind::kRadioButton:
            case ControlKind::kSlider:
                if (!gtk_widget_is_sensitive(control->widget)) continue;
                gtk_widget_grab_focus(control->widget);
                return;
            default:
                continue;
        }
    }
}

// Centres the dialog over a window of another program, kept inside the work area of that
// window's monitor.
void GtkDialog::PlaceOver(GdkWindow* foreign) {
    GdkRectangle parent;
    gdk_window_get_frame_extents(foreign, &parent);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    int x = parent.x + (parent.width - width) / 2;
    int y = parent.y + (parent.height - height) / 2;
    GdkDisplay* display = gdk_window_get_display(foreign);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, foreign)) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        x = std::max(area.x, std::min(x, area.x + area.width - width));
        y = std::max(area.y, std::min(y, area.y + area.height - height));
    }
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(window_), x, y);
}

GtkDialog::Control* GtkDialog::Find(int32_t id) {
    if (id == -1) return nullptr;
    for (const auto& control : controls_) {
        if (control->id == id) return control.get();
    }
    return nullptr;
}

GtkWidget* GtkDialog::Find(int32_t id, ControlKind kind) {
    Control* control = Find(id);
    return control && control->kind == kind ? control->widget : nullptr;
}

GtkWidget* GtkDialog::FindToggle(int32_t id) {
    Control* control = Find(id);
    if (!control) return nullptr;
    const bool toggle =
        control->kind == ControlKind::kCheckBox || control->kind == ControlKind::kRadioButton;
    return toggle ? control->widget : nullptr;
}

// DialogControls -----------------------------------------------------------------------------

void GtkDialog::SetChecked(int32_t id, bool checked) {
    GtkWidget* widget = FindToggle(id);
    if (!widget) return;
    Updating updating(this);
    if (checked || !GTK_IS_RADIO_BUTTON(widget)) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), checked);
        return;
    }
    // A radio button is turned off by choosing its group's hidden member.
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) return;
    for (GSList* member = gtk_radio_button_get_group(GTK_RADIO_BUTTON(widget)); member;
         member = member->next) {
        GtkWidget* other = GTK_WIDGET(member->data);
        if (std::find(hiddenRadios_.begin(), hiddenRadios_.end(), other) != hiddenRadios_.end()) {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(other), TRUE);
            return;
        }
    }
}

bool GtkDialog::Checked(int32_t id) {
    GtkWidget* widget = FindToggle(id);
    return widget && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
}

void GtkDialog::SetEnabled(int32_t id, bool enabled) {
    if (Control* control = Find(id)) gtk_widget_set_sensitive(control->widget, enabled);
}

void GtkDialog::SetText(int32_t id, const std::string& text) {
    Control* control = Find(id);
    if (!control) return;
    Updating updating(this);
    switch (control->kind) {
        case ControlKind::kDefaultButton:
        case ControlKind::kButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            gtk_button_set_label(GTK_BUTTON(control->widget), text.c_str());
            break;
        case ControlKind::kGroupBox:
            gtk_frame_set_label(GTK_FRAME(control->widget), text.empty() ? nullptr : text.c_str());
            break;
        case ControlKind::kLabel:
        case ControlKind::kCenteredLabel:
            gtk_label_set_text(GTK_LABEL(control->widget), text.c_str());
            break;
        case ControlKind::kDropList:
        case ControlKind::kSlider:
        case ControlKind::kPicture:
            break;
    }
}

void GtkDialog::SetSliderPosition(int32_t id, int32_t position) {
    GtkWidget* widget = Find(id, ControlKind::kSlider);
    if (!widget) return;
    Updating updating(this);
    gtk_range_set_value(GTK_RANGE(widget), position);  // kept inside the range by GTK
}

int32_t GtkDialog::SliderPosition(int32_t id) {
    GtkWidget* widget = Find(id, ControlKind::kSlider);
    return widget ? static_cast<int32_t>(std::lround(gtk_range_get_value(GTK_RANGE(widget)))) : 0;
}

void GtkDialog::AddListEntry(int32_t id, const std::string& text) {
    GtkWidget* widget = Find(id, ControlKind::kDropList);
    if (!widget) return;
    Updating updating(this);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), text.c_str());
}

void GtkDialog::SelectListEntry(int32_t id, int32_t index) {
    GtkWidget* widget = Find(id, ControlKind::kDropList);
    if (!widget) return;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
    if (index < 0 || index >= gtk_tree_model_iter_n_children(model, nullptr)) index = -1;
    Updating updating(this);
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget), index);
}

int32_t GtkDialog::SelectedListEntry(int32_t id) {
    GtkWidget* widget = Find(id, ControlKind::kDropList);
    return widget ? gtk_combo_box_get_active(GTK_COMBO_BOX(widget)) : -1;
}

std::string GtkDialog::ListEntryText(int32_t id, int32_t index) {
    GtkWidget* widget = Find(id, ControlKind::kDropList);
    if (!widget || index < 0) return "";
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
    GtkTreeIter row;
    if (!gtk_tree_model_iter_nth_child(model, &row, nullptr, index)) return "";
    gchar* text = nullptr;
    gtk_tree_model_get(model, &row, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(widget)),
                       &text, -1);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

void GtkDialog::Close(int32_t result) {
    if (closed_) return;
    closed_ = true;
    result_ = result;
    // The loop ends when control returns to it, that is once the handler has returned.
    if (loop_) g_main_loop_quit(loop_);
}

int32_t GtkDialog::RunChild(const DialogTemplate& dialog, DialogHandler& handler) {
    inChild_ = true;
    int32_t result;
    {
        GtkDialog child(dialog, handler);
        result = child.Run(GTK_WINDOW(window_), nullptr);
    }
    inChild_ = false;
    // The keyboard comes back here, as when a window manager activates the parent again.
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    return result;
}

// Signals ------------------------------------------------------------------------------------

void GtkDialog::OnToggled(GtkToggleButton* button, Control* control) {
    // A radio button that is turned off because another one of its group is chosen says
    // nothing: only the one chosen does.
    if (control->kind == ControlKind::kRadioButton && !gtk_toggle_button_get_active(button)) {
        return;
    }
    control->owner->Command(control->id);
}

void GtkDialog::OnClicked(GtkButton*, Control* control) {
    control->owner->Command(control->id);
}

void GtkDialog::OnListChanged(GtkComboBox*, Control* control) {
    control->owner->Command(control->id);
}

void GtkDialog::OnValueChanged(GtkRange* range, Control* control) {
    GtkDialog* dialog = control->owner;
    if (!dialog->FromUser()) return;
    const auto position = static_cast<int32_t>(std::lround(gtk_range_get_value(range)));
    dialog->handler_.OnSliderMoved(*dialog, control->id, position);
}

gboolean GtkDialog::OnDelete(GtkWidget*, GdkEvent*, GtkDialog* dialog) {
    dialog->Command(kDialogCancel);
    return TRUE;  // the window stays until the handler closes the dialog
}

gboolean GtkDialog::OnKeyPress(GtkWidget*, GdkEventKey* event, GtkDialog* dialog) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    dialog->Command(kDialogCancel);
    return TRUE;
}

}  // namespace

int32_t RunDialog(const DialogTemplate& dialog, DialogHandler& handler, uint64_t parent,
                  std::string* error) {
    if (!StartGtk(error)) return -1;
    AddStyleSheetOnce();
    GdkWindow* foreign = ForeignWindow(parent);
    int32_t result;
    {
        GtkDialog window(dialog, handler);
        result = window.Run(nullptr, foreign);
    }
    if (foreign) g_object_unref(foreign);
    // Lets GTK finish with the window (unmapping, freeing) before the caller goes on, so no
    // work of the dialog's is left pending in the main context.
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return result;
}

}  // namespace orv::platform
