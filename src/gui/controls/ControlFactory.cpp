/*
 * Turns the class number of a dialog template item into a control of the matching type. Each case
 * makes the object, runs its Create with the template's style and rectangle, and leaves it to the
 * owner's control list; the caller learns only whether that worked.
 */
#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/TexControl.h"

namespace
{
/** Makes a control of class @p T with @p make; the owner's list holds it when made. */
template <class T, class F>
i32 MakeControl(F make)
{
	T* control = new T;
	const i32 made = make(*control);
	// Gives up the reference from new: a control that was made lives on in the owner's list, one
	// that failed is freed here. The result is read beforehand because the control may be gone
	// afterwards.
	control->Release();
	return made;
}
} // namespace

ControlMaker VideoControlMaker = nullptr;

i32 CreateDialogControl(CDialog* owner, u32 factoryIndex, const CRect& rect, u32 style, u32 exStyle, i32 id,
						const char* text)
{
	// 0x80 to 0x85 are the ordinals Windows dialog templates use for the standard classes; 0 to 5
	// are the toolkit's own.
	switch (factoryIndex)
	{
	case 0:
		return MakeControl<CTrackBar>([&](CTrackBar& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 1:
		return MakeControl<CProgressBar>([&](CProgressBar& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 2:
		return MakeControl<CTabControl>([&](CTabControl& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 3:
		// A picture's text is its name, not a translation key; the extended style says which part is shown.
		return MakeControl<CTexControl>([&](CTexControl& c)
										{ return c.Create(text, style, exStyle, rect, owner, id); });
	case 4:
		return VideoControlMaker ? VideoControlMaker(owner, rect, style, exStyle, id, text) : 0;
	case 5:
		return MakeControl<CAnimButton>([&](CAnimButton& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 0x80:
		return MakeControl<CButton>([&](CButton& c)
									{ return c.Create(owner, rect, style, id, Translate(text), nullptr, 0); });
	case 0x81:
		return MakeControl<CEdit>(
			[&](CEdit& c)
			{
				// The text has to wait for Create, which sets the state and the length limit that
				// SetWindowText inserts under.
				if (!c.Create(style, rect, owner, id, nullptr))
				{
					return 0;
				}
				return c.SetWindowText(Translate(text));
			});
	case 0x82:
		return MakeControl<CStatic>([&](CStatic& c)
									{ return c.Create(owner, rect, style, id, Translate(text), nullptr, 0); });
	case 0x83:
		// The template's text is not used for list boxes, scroll bars or combo boxes.
		return MakeControl<CListBox>([&](CListBox& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 0x84:
		return MakeControl<CScrollBar>([&](CScrollBar& c) { return c.Create(style, rect, owner, id, nullptr); });
	case 0x85:
		return MakeControl<CComboBox>([&](CComboBox& c) { return c.Create(style, rect, owner, id, nullptr); });
	default:
		return 0;
	}
}
