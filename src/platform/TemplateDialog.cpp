#include "platform/TemplateDialog.h"

#include "platform/Ascii.h"
#include "platform/DialogTemplate.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace
{
/** Style bits of a control that decide its frame and scrolling. */
constexpr u32 WindowStyleBorder = 0x00800000;
/** A static control that shows '&' as it is. */
constexpr u32 StaticStyleNoPrefix = 0x00000080;

/** The letters whose average width gives the base width of a font. */
constexpr const char* BaseUnitLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/** Name of every template dialog's window, the scope of the style sheet below. */
constexpr const char* DialogWidgetName = "orvale-template-dialog";

/**
 * The desktop theme's controls are roomier than the template's sizes allow; within template dialogs the padding
 * and minimum sizes are taken down so that every control fits the rectangle the template gives it.
 */
constexpr const char* DialogStyleSheet = "#orvale-template-dialog button { padding: 0px 4px; min-height: 0px; "
										 "min-width: 0px; }\n"
										 "#orvale-template-dialog checkbutton, #orvale-template-dialog radiobutton "
										 "{ padding: 0px; min-height: 0px; }\n"
										 "#orvale-template-dialog check, #orvale-template-dialog radio { "
										 "min-width: 11px; min-height: 11px; margin: 0px 4px 0px 0px; "
										 "padding: 0px; }\n"
										 "#orvale-template-dialog treeview { padding: 0px; }\n"
										 "#orvale-template-dialog scrollbar slider { min-width: 6px; }\n";

enum EControlKind
{
	eKindPush,
	eKindCheck,
	eKindRadio,
	eKindGroupBox,
	eKindStatic,
	eKindList,
	eKindOther,
};

EControlKind KindOf(const CDialogItemTemplate& item)
{
	u16 classId = item.classId;
	if (classId == eControlClassNone)
	{
		if (EqualsAsciiNoCase(item.className, "button"))
		{
			classId = eControlClassButton;
		}
		else if (EqualsAsciiNoCase(item.className, "static"))
		{
			classId = eControlClassStatic;
		}
		else if (EqualsAsciiNoCase(item.className, "listbox"))
		{
			classId = eControlClassListBox;
		}
	}
	switch (classId)
	{
	case eControlClassButton:
		switch (item.style & ButtonStyleTypeMask)
		{
		case ButtonStylePush:
		case ButtonStyleDefaultPush:
			return eKindPush;
		case ButtonStyleCheckBox:
		case ButtonStyleAutoCheckBox:
		case ButtonStyleThreeState:
		case ButtonStyleAutoThreeState:
			return eKindCheck;
		case ButtonStyleRadio:
		case ButtonStyleAutoRadio:
			return eKindRadio;
		case ButtonStyleGroupBox:
			return eKindGroupBox;
		default:
			return eKindPush;
		}
	case eControlClassStatic:
		return eKindStatic;
	case eControlClassListBox:
		return eKindList;
	default:
		return eKindOther;
	}
}

/** One control of a dialog. */
struct CControl
{
	CTemplateDialog* dialog = nullptr;
	u32 id = 0;
	EControlKind kind = eKindOther;
	u32 style = 0;
	bool notify = false;        ///< a list box that notifies its procedure
	GtkWidget* outer = nullptr; ///< the widget placed in the dialog
	GtkWidget* inner = nullptr; ///< the button, label, frame or tree view
	GtkListStore* store = nullptr;
	GtkWidget* groupNone = nullptr;   ///< radio buttons: the hidden member that is checked when no other one is
	std::string text;                 ///< Windows-1252
	std::string shown;                ///< the text as shown, UTF-8
	std::vector<std::string> entries; ///< list entries, Windows-1252
	i32 lastSelection = -1;
	CDialogControlRect rect;
};

DialogShownCallback shownCallback = nullptr;
void* shownContext = nullptr;
bool styleSheetInstalled = false;
} // namespace

class CTemplateDialog final : public CDialogControls
{
public:
	CTemplateDialog(DialogProcedure procedure, void* context) : procedure(procedure), context(context) {}
	~CTemplateDialog() override;

	bool HasItem(u32 id) const override { return Find(id) != nullptr; }
	void SetItemText(u32 id, const char* text) override;
	i32 GetItemText(u32 id, char* buffer, i32 size) const override;
	void CheckButton(u32 id, bool checked) override;
	bool IsButtonChecked(u32 id) const override;
	void ShowItem(u32 id, bool show) override;
	bool IsItemVisible(u32 id) const override;
	void EnableItem(u32 id, bool enable) override;
	void ListReset(u32 id) override;
	i32 ListAddString(u32 id, const char* text) override;
	i32 ListGetCount(u32 id) const override;
	i32 ListGetString(u32 id, i32 index, char* buffer, i32 size) const override;
	void ListSetSelection(u32 id, i32 index) override;
	i32 ListGetSelection(u32 id) const override;
	void EndDialog(i32 result) override;

	/** Makes the window and the controls of @p dialogTemplate. */
	void Build(const CDialogTemplate& dialogTemplate);
	/** Hands one message to the procedure (nothing once the dialog has ended). */
	void Send(EDialogMessageKind kind, u32 id, u32 notification);
	/** The Enter key or, with @p cancel, the Escape key. */
	void PressKey(bool cancel);

	CControl* Find(u32 id) const;

	DialogProcedure procedure;
	void* context;
	GtkWidget* window = nullptr;
	GtkWidget* fixed = nullptr;
	GMainLoop* loop = nullptr;
	std::vector<std::unique_ptr<CControl>> controls;
	std::vector<GtkWidget*> radioGroups; ///< the hidden member of each radio group, one reference each
	/** Above 0 while the procedure changes controls: GTK's signals for those changes are not messages. */
	int quiet = 0;
	bool ended = false;
	i32 result = -1;
	u32 defaultId = DialogIdOk;
	bool shownReported = false;
	CDialogControlRect client;

private:
	void SetShownText(CControl* control);
	void AddControl(const CDialogItemTemplate& item, CDialogBaseUnits base, GtkWidget** group);
};

namespace
{
/** Counts a change made by the procedure, so that GTK's signals for it are not taken for the user's. */
class CQuietChange
{
public:
	explicit CQuietChange(CTemplateDialog* dialog) : dialog(dialog) { ++dialog->quiet; }
	~CQuietChange() { --dialog->quiet; }
	CQuietChange(const CQuietChange&) = delete;
	CQuietChange& operator=(const CQuietChange&) = delete;

private:
	CTemplateDialog* dialog;
};

/** Copies @p text into the caller's buffer, cut and zero-terminated; answers the characters copied. */
i32 CopyText(const std::string& text, char* buffer, i32 size)
{
	if (buffer == nullptr || size <= 0)
	{
		return 0;
	}
	const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
	std::memcpy(buffer, text.data(), n);
	buffer[n] = 0;
	return static_cast<i32>(n);
}

/** A control text with '&' marking the mnemonic, as GTK writes it ('_' before the letter, "__" for '_'). */
std::string MnemonicText(const std::string& utf8)
{
	std::string out;
	for (size_t i = 0; i < utf8.size(); ++i)
	{
		const char c = utf8[i];
		if (c == '&')
		{
			if (i + 1 < utf8.size() && utf8[i + 1] == '&')
			{
				out.push_back('&');
				++i;
			}
			else
			{
				out.push_back('_');
			}
		}
		else if (c == '_')
		{
			out += "__";
		}
		else
		{
			out.push_back(c);
		}
	}
	return out;
}

i32 SelectedRow(GtkWidget* treeView)
{
	GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(treeView));
	GtkTreeModel* model = nullptr;
	GtkTreeIter iter;
	if (!gtk_tree_selection_get_selected(selection, &model, &iter))
	{
		return -1;
	}
	GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
	const i32 row = gtk_tree_path_get_indices(path)[0];
	gtk_tree_path_free(path);
	return row;
}

void OnButtonClicked(GtkButton*, gpointer data)
{
	CControl* control = static_cast<CControl*>(data);
	if (control->dialog->quiet > 0)
	{
		return;
	}
	// A radio button that the click of another one clears is not the clicked button.
	if (control->kind == eKindRadio && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->inner)))
	{
		return;
	}
	control->dialog->Send(eDialogCommand, control->id, DialogNotifyClicked);
}

void OnSelectionChanged(GtkTreeSelection*, gpointer data)
{
	CControl* control = static_cast<CControl*>(data);
	const i32 row = SelectedRow(control->inner);
	if (control->dialog->quiet > 0 || row == control->lastSelection)
	{
		control->lastSelection = row;
		return;
	}
	control->lastSelection = row;
	if (control->notify)
	{
		control->dialog->Send(eDialogCommand, control->id, DialogNotifySelectionChange);
	}
}

void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data)
{
	CControl* control = static_cast<CControl*>(data);
	if (control->dialog->quiet == 0 && control->notify)
	{
		control->dialog->Send(eDialogCommand, control->id, DialogNotifyDoubleClick);
	}
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
	static_cast<CTemplateDialog*>(data)->Send(eDialogCommand, DialogIdCancel, DialogNotifyClicked);
	// The procedure decides; the window itself is destroyed only when the run ends.
	return TRUE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
	CTemplateDialog* dialog = static_cast<CTemplateDialog*>(data);
	if (event->keyval == GDK_KEY_Escape)
	{
		dialog->PressKey(true);
		return TRUE;
	}
	if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter)
	{
		// A focused push button takes the key itself; anywhere else it means the default button.
		GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->window));
		if (focus != nullptr && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus))
		{
			return FALSE;
		}
		dialog->PressKey(false);
		return TRUE;
	}
	return FALSE;
}

gboolean ReportShown(gpointer data)
{
	CTemplateDialog* dialog = static_cast<CTemplateDialog*>(data);
	if (shownCallback != nullptr && !dialog->ended)
	{
		shownCallback(dialog, shownContext);
	}
	return G_SOURCE_REMOVE;
}

gboolean OnMapEvent(GtkWidget* widget, GdkEvent*, gpointer data)
{
	CTemplateDialog* dialog = static_cast<CTemplateDialog*>(data);
	if (!dialog->shownReported)
	{
		dialog->shownReported = true;
		// The dialog takes the keyboard when it appears, so that Return and Escape reach it at once: without a window
		// manager (a virtual display) nothing else would give it the focus, and keys would go to whatever lies
		// under the pointer.
		gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
		// After the first frame has been drawn, so that what the callback sees is what the user sees.
		g_idle_add_full(G_PRIORITY_LOW, ReportShown, dialog, nullptr);
	}
	return FALSE;
}

void InstallStyleSheet()
{
	if (styleSheetInstalled)
	{
		return;
	}
	styleSheetInstalled = true;
	GtkCssProvider* provider = gtk_css_provider_new();
	gtk_css_provider_load_from_data(provider, DialogStyleSheet, -1, nullptr);
	gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
											  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
	g_object_unref(provider);
}

/** The dialog's font: the template's face, falling back to the desktop's sans-serif face, at its point size. */
PangoFontDescription* DialogFont(const CDialogTemplate& dialogTemplate)
{
	std::string family = "Sans";
	int points = 8;
	if (dialogTemplate.hasFont)
	{
		if (!dialogTemplate.faceName.empty())
		{
			family = Windows1252ToUtf8(dialogTemplate.faceName.c_str()) + ",Sans";
		}
		if (dialogTemplate.pointSize > 0 && dialogTemplate.pointSize < 100)
		{
			points = dialogTemplate.pointSize;
		}
	}
	PangoFontDescription* font = pango_font_description_new();
	pango_font_description_set_family(font, family.c_str());
	pango_font_description_set_size(font, points * PANGO_SCALE);
	if (dialogTemplate.weight >= 600)
	{
		pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
	}
	if (dialogTemplate.italic != 0)
	{
		pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
	}
	return font;
}

/** Applies the dialog's font to a widget (the font of a label is the widget's own). */
void ApplyFont(GtkWidget* widget, const PangoFontDescription* font)
{
	G_GNUC_BEGIN_IGNORE_DEPRECATIONS
	gtk_widget_override_font(widget, font);
	G_GNUC_END_IGNORE_DEPRECATIONS
}

CDialogBaseUnits MeasureBaseUnits(GtkWidget* widget, const PangoFontDescription* font)
{
	PangoLayout* layout = gtk_widget_create_pango_layout(widget, BaseUnitLetters);
	pango_layout_set_font_description(layout, font);
	int width = 0;
	int height = 0;
	pango_layout_get_pixel_size(layout, &width, &height);
	PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout), font, nullptr);
	const int lineHeight =
		PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
	pango_font_metrics_unref(metrics);
	g_object_unref(layout);
	CDialogBaseUnits base = MakeDialogBaseUnits(width, lineHeight > 0 ? lineHeight : height);
	// A font the system cannot measure still gives a usable dialog.
	if (base.x <= 0 || base.y <= 0)
	{
		base = CDialogBaseUnits{6, 13};
	}
	return base;
}

/** Sets a widget's font on it and on every widget inside it. */
void ApplyFontDeep(GtkWidget* widget, gpointer font)
{
	ApplyFont(widget, static_cast<const PangoFontDescription*>(font));
	if (GTK_IS_CONTAINER(widget))
	{
		gtk_container_forall(GTK_CONTAINER(widget), ApplyFontDeep, font);
	}
}
} // namespace

CTemplateDialog::~CTemplateDialog()
{
	for (GtkWidget* none : radioGroups)
	{
		gtk_widget_destroy(none);
		g_object_unref(none);
	}
	for (std::unique_ptr<CControl>& control : controls)
	{
		if (control->store != nullptr)
		{
			g_object_unref(control->store);
		}
	}
	if (window != nullptr)
	{
		gtk_widget_destroy(window);
	}
	if (loop != nullptr)
	{
		g_main_loop_unref(loop);
	}
}

CControl* CTemplateDialog::Find(u32 id) const
{
	for (const std::unique_ptr<CControl>& control : controls)
	{
		if (control->id == id)
		{
			return control.get();
		}
	}
	return nullptr;
}

void CTemplateDialog::SetShownText(CControl* control)
{
	control->shown = Windows1252ToUtf8(control->text.c_str());
	switch (control->kind)
	{
	case eKindPush:
	case eKindCheck:
	case eKindRadio:
		gtk_button_set_label(GTK_BUTTON(control->inner), MnemonicText(control->shown).c_str());
		break;
	case eKindGroupBox:
		gtk_frame_set_label(GTK_FRAME(control->inner), control->shown.c_str());
		break;
	case eKindStatic:
	case eKindOther:
		if ((control->style & StaticStyleNoPrefix) != 0 || control->kind == eKindOther)
		{
			gtk_label_set_text(GTK_LABEL(control->inner), control->shown.c_str());
		}
		else
		{
			gtk_label_set_text_with_mnemonic(GTK_LABEL(control->inner), MnemonicText(control->shown).c_str());
		}
		break;
	case eKindList:
		break;
	}
}

void CTemplateDialog::AddControl(const CDialogItemTemplate& item, CDialogBaseUnits base, GtkWidget** group)
{
	std::unique_ptr<CControl> control = std::make_unique<CControl>();
	control->dialog = this;
	control->id = item.id;
	control->kind = KindOf(item);
	control->style = item.style;
	control->text = item.text.isId ? std::string() : item.text.text;
	control->rect.x = DialogUnitsToPixelsX(item.x, base);
	control->rect.y = DialogUnitsToPixelsY(item.y, base);
	control->rect.width = DialogUnitsToPixelsX(item.cx, base);
	control->rect.height = DialogUnitsToPixelsY(item.cy, base);
	CControl* c = control.get();

	// A radio button starts a group unless it follows one of the same group; other controls end the group.
	if (c->kind != eKindRadio || (item.style & WindowStyleGroup) != 0)
	{
		*group = nullptr;
	}
	switch (c->kind)
	{
	case eKindPush:
		c->inner = gtk_button_new_with_mnemonic("");
		if ((item.style & ButtonStyleTypeMask) == ButtonStyleDefaultPush)
		{
			defaultId = item.id;
			gtk_widget_set_can_default(c->inner, TRUE);
			gtk_window_set_default(GTK_WINDOW(window), c->inner);
		}
		g_signal_connect(c->inner, "clicked", G_CALLBACK(OnButtonClicked), c);
		break;
	case eKindCheck:
		c->inner = gtk_check_button_new_with_mnemonic("");
		g_signal_connect(c->inner, "clicked", G_CALLBACK(OnButtonClicked), c);
		break;
	case eKindRadio:
		if (*group == nullptr)
		{
			// GTK always keeps one member of a group checked; the hidden first member stands for "none checked".
			*group = gtk_radio_button_new(nullptr);
			g_object_ref_sink(*group);
			radioGroups.push_back(*group);
		}
		c->groupNone = *group;
		c->inner = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(*group), "");
		g_signal_connect(c->inner, "clicked", G_CALLBACK(OnButtonClicked), c);
		break;
	case eKindGroupBox:
		c->inner = gtk_frame_new(nullptr);
		break;
	case eKindStatic:
	case eKindOther:
	{
		c->inner = gtk_label_new(nullptr);
		const u32 align = item.style & StaticStyleAlignMask;
		gtk_label_set_xalign(GTK_LABEL(c->inner), align == StaticStyleCenter  ? 0.5f
												  : align == StaticStyleRight ? 1.0f
																			  : 0.0f);
		gtk_label_set_yalign(GTK_LABEL(c->inner), 0.0f);
		gtk_label_set_line_wrap(GTK_LABEL(c->inner), TRUE);
		break;
	}
	case eKindList:
	{
		c->notify = (item.style & ListBoxStyleNotify) != 0;
		c->store = gtk_list_store_new(1, G_TYPE_STRING);
		c->inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c->store));
		gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c->inner), FALSE);
		gtk_tree_view_set_enable_search(GTK_TREE_VIEW(c->inner), FALSE);
		GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
		gtk_cell_renderer_set_padding(renderer, 2, 0);
		gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c->inner), -1, "", renderer, "text", 0, nullptr);
		GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner));
		gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
		g_signal_connect(selection, "changed", G_CALLBACK(OnSelectionChanged), c);
		g_signal_connect(c->inner, "row-activated", G_CALLBACK(OnRowActivated), c);
		c->outer = gtk_scrolled_window_new(nullptr, nullptr);
		gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c->outer), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
		gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c->outer),
											(item.style & WindowStyleBorder) != 0 ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
		gtk_container_add(GTK_CONTAINER(c->outer), c->inner);
		gtk_widget_show(c->inner);
		break;
	}
	}
	if (c->outer == nullptr)
	{
		c->outer = c->inner;
	}
	gtk_widget_set_size_request(c->outer, c->rect.width, c->rect.height);
	gtk_fixed_put(GTK_FIXED(fixed), c->outer, c->rect.x, c->rect.y);
	if ((item.style & WindowStyleDisabled) != 0)
	{
		gtk_widget_set_sensitive(c->outer, FALSE);
	}
	if ((item.style & WindowStyleVisible) != 0)
	{
		gtk_widget_show(c->outer);
	}
	SetShownText(c);
	controls.push_back(std::move(control));
}

void CTemplateDialog::Build(const CDialogTemplate& dialogTemplate)
{
	CQuietChange change(this);
	InstallStyleSheet();
	loop = g_main_loop_new(nullptr, FALSE);
	window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	gtk_widget_set_name(window, DialogWidgetName);
	gtk_window_set_title(GTK_WINDOW(window), Windows1252ToUtf8(dialogTemplate.caption.c_str()).c_str());
	gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
	gtk_window_set_modal(GTK_WINDOW(window), TRUE);
	gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
	gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
	gtk_window_set_deletable(GTK_WINDOW(window), (dialogTemplate.style & WindowStyleSysMenu) != 0);

	PangoFontDescription* font = DialogFont(dialogTemplate);
	const CDialogBaseUnits base = MeasureBaseUnits(window, font);
	fixed = gtk_fixed_new();
	client.width = DialogUnitsToPixelsX(dialogTemplate.cx, base);
	client.height = DialogUnitsToPixelsY(dialogTemplate.cy, base);
	gtk_widget_set_size_request(fixed, client.width, client.height);
	gtk_container_add(GTK_CONTAINER(window), fixed);
	gtk_widget_show(fixed);

	GtkWidget* group = nullptr;
	for (const CDialogItemTemplate& item : dialogTemplate.items)
	{
		AddControl(item, base, &group);
	}
	ApplyFontDeep(fixed, font);
	pango_font_description_free(font);

	g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
	g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), this);
	g_signal_connect(window, "map-event", G_CALLBACK(OnMapEvent), this);
}

void CTemplateDialog::Send(EDialogMessageKind kind, u32 id, u32 notification)
{
	if (ended || procedure == nullptr)
	{
		return;
	}
	CDialogMessage message;
	message.kind = kind;
	message.controlId = id;
	message.notification = notification;
	procedure(*this, message, context);
	if (ended && loop != nullptr && g_main_loop_is_running(loop))
	{
		g_main_loop_quit(loop);
	}
}

void CTemplateDialog::PressKey(bool cancel)
{
	const u32 id = cancel ? DialogIdCancel : defaultId;
	// Like a click, the key does nothing to a button that cannot be clicked.
	const CControl* control = Find(id);
	if (control != nullptr && (!gtk_widget_get_visible(control->outer) || !gtk_widget_is_sensitive(control->outer)))
	{
		return;
	}
	Send(eDialogCommand, id, DialogNotifyClicked);
}

void CTemplateDialog::SetItemText(u32 id, const char* text)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control == nullptr || control->kind == eKindList)
	{
		return;
	}
	control->text = text != nullptr ? text : "";
	SetShownText(control);
}

i32 CTemplateDialog::GetItemText(u32 id, char* buffer, i32 size) const
{
	const CControl* control = Find(id);
	return CopyText(control != nullptr && control->kind != eKindList ? control->text : std::string(), buffer, size);
}

void CTemplateDialog::CheckButton(u32 id, bool checked)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control == nullptr || (control->kind != eKindCheck && control->kind != eKindRadio))
	{
		return;
	}
	GtkToggleButton* button = GTK_TOGGLE_BUTTON(control->inner);
	if (control->kind == eKindRadio && !checked)
	{
		if (gtk_toggle_button_get_active(button))
		{
			gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->groupNone), TRUE);
		}
		return;
	}
	gtk_toggle_button_set_active(button, checked ? TRUE : FALSE);
}

bool CTemplateDialog::IsButtonChecked(u32 id) const
{
	const CControl* control = Find(id);
	if (control == nullptr || (control->kind != eKindCheck && control->kind != eKindRadio))
	{
		return false;
	}
	return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->inner)) != FALSE;
}

void CTemplateDialog::ShowItem(u32 id, bool show)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control != nullptr)
	{
		gtk_widget_set_visible(control->outer, show ? TRUE : FALSE);
	}
}

bool CTemplateDialog::IsItemVisible(u32 id) const
{
	const CControl* control = Find(id);
	return control != nullptr && gtk_widget_get_visible(control->outer) != FALSE;
}

void CTemplateDialog::EnableItem(u32 id, bool enable)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control != nullptr)
	{
		gtk_widget_set_sensitive(control->outer, enable ? TRUE : FALSE);
	}
}

void CTemplateDialog::ListReset(u32 id)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control == nullptr || control->kind != eKindList)
	{
		return;
	}
	gtk_list_store_clear(control->store);
	control->entries.clear();
	control->lastSelection = -1;
}

i32 CTemplateDialog::ListAddString(u32 id, const char* text)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control == nullptr || control->kind != eKindList)
	{
		return -1;
	}
	control->entries.push_back(text != nullptr ? text : "");
	GtkTreeIter iter;
	gtk_list_store_append(control->store, &iter);
	gtk_list_store_set(control->store, &iter, 0, Windows1252ToUtf8(control->entries.back().c_str()).c_str(), -1);
	return static_cast<i32>(control->entries.size()) - 1;
}

i32 CTemplateDialog::ListGetCount(u32 id) const
{
	const CControl* control = Find(id);
	return control != nullptr && control->kind == eKindList ? static_cast<i32>(control->entries.size()) : 0;
}

i32 CTemplateDialog::ListGetString(u32 id, i32 index, char* buffer, i32 size) const
{
	const CControl* control = Find(id);
	if (control == nullptr || control->kind != eKindList || index < 0 ||
		index >= static_cast<i32>(control->entries.size()))
	{
		CopyText(std::string(), buffer, size);
		return -1;
	}
	return CopyText(control->entries[static_cast<size_t>(index)], buffer, size);
}

void CTemplateDialog::ListSetSelection(u32 id, i32 index)
{
	CQuietChange change(this);
	CControl* control = Find(id);
	if (control == nullptr || control->kind != eKindList)
	{
		return;
	}
	GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(control->inner));
	if (index < 0 || index >= static_cast<i32>(control->entries.size()))
	{
		gtk_tree_selection_unselect_all(selection);
		control->lastSelection = -1;
		return;
	}
	GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
	// The cursor goes with the selection, so that keyboard focus does not move the selection back to the top.
	gtk_tree_view_set_cursor(GTK_TREE_VIEW(control->inner), path, nullptr, FALSE);
	gtk_tree_selection_select_path(selection, path);
	gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(control->inner), path, nullptr, FALSE, 0.0f, 0.0f);
	gtk_tree_path_free(path);
	control->lastSelection = index;
}

i32 CTemplateDialog::ListGetSelection(u32 id) const
{
	const CControl* control = Find(id);
	if (control == nullptr || control->kind != eKindList)
	{
		return -1;
	}
	return SelectedRow(control->inner);
}

void CTemplateDialog::EndDialog(i32 value)
{
	ended = true;
	result = value;
	if (loop != nullptr && g_main_loop_is_running(loop))
	{
		g_main_loop_quit(loop);
	}
}

bool IsDialogDisplayAvailable()
{
	static bool localeKept = false;
	if (!localeKept)
	{
		// The program keeps the C locale: its number formats and character classes must not follow the desktop.
		gtk_disable_setlocale();
		localeKept = true;
	}
	if (gdk_display_get_default() != nullptr)
	{
		return true;
	}
	return gtk_init_check(nullptr, nullptr) != FALSE;
}

i32 RunTemplateDialog(CResourceName name, DialogProcedure procedure, void* context)
{
	CDialogTemplate dialogTemplate;
	if (!LoadDialogTemplate(name, &dialogTemplate))
	{
		std::fprintf(stderr, "The dialog template %u cannot be read.\n", static_cast<unsigned>(name.id));
		return -1;
	}
	return RunTemplateDialogFrom(dialogTemplate, procedure, context);
}

i32 RunTemplateDialogFrom(const CDialogTemplate& dialogTemplate, DialogProcedure procedure, void* context)
{
	if (!IsDialogDisplayAvailable())
	{
		std::fprintf(stderr, "%s: no display to show the dialog on.\n", dialogTemplate.caption.c_str());
		return -1;
	}
	CTemplateDialog dialog(procedure, context);
	dialog.Build(dialogTemplate);
	dialog.Send(eDialogInit, 0, 0);
	if (!dialog.ended)
	{
		gtk_widget_show(dialog.window);
		g_main_loop_run(dialog.loop);
	}
	const i32 result = dialog.result;
	gtk_widget_hide(dialog.window);
	// Let the hidden window leave the screen before the caller goes on.
	while (gtk_events_pending())
	{
		gtk_main_iteration_do(FALSE);
	}
	return result;
}

void SetDialogShownCallback(DialogShownCallback callback, void* context)
{
	shownCallback = callback;
	shownContext = context;
}

CDialogControls& GetDialogControls(CTemplateDialog* dialog)
{
	return *dialog;
}

void ClickDialogControl(CTemplateDialog* dialog, u32 id)
{
	CControl* control = dialog != nullptr ? dialog->Find(id) : nullptr;
	if (control == nullptr || !GTK_IS_BUTTON(control->inner) || !gtk_widget_get_visible(control->outer) ||
		!gtk_widget_is_sensitive(control->outer))
	{
		return;
	}
	gtk_button_clicked(GTK_BUTTON(control->inner));
}

void SelectDialogListEntry(CTemplateDialog* dialog, u32 id, i32 index)
{
	CControl* control = dialog != nullptr ? dialog->Find(id) : nullptr;
	if (control == nullptr || control->kind != eKindList || index < 0 ||
		index >= static_cast<i32>(control->entries.size()) || !gtk_widget_is_sensitive(control->outer))
	{
		return;
	}
	// The cursor moves with a click, and the selection follows the cursor: the signals are the user's.
	GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
	gtk_tree_view_set_cursor(GTK_TREE_VIEW(control->inner), path, nullptr, FALSE);
	gtk_tree_path_free(path);
}

void PressDialogKey(CTemplateDialog* dialog, bool cancel)
{
	if (dialog != nullptr)
	{
		dialog->PressKey(cancel);
	}
}

bool GetDialogControlRect(CTemplateDialog* dialog, u32 id, CDialogControlRect* rect)
{
	const CControl* control = dialog != nullptr ? dialog->Find(id) : nullptr;
	if (control == nullptr)
	{
		return false;
	}
	if (rect != nullptr)
	{
		*rect = control->rect;
	}
	return true;
}

CDialogControlRect GetDialogClientRect(CTemplateDialog* dialog)
{
	return dialog != nullptr ? dialog->client : CDialogControlRect{};
}

const char* GetDialogShownText(CTemplateDialog* dialog, u32 id)
{
	const CControl* control = dialog != nullptr ? dialog->Find(id) : nullptr;
	return control != nullptr ? control->shown.c_str() : "";
}
