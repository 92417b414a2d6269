/** @file
 * Small accessors of a screen's controls by id, for the network screens' callbacks: a missing control reads as empty
 * and ignores what is asked of it.
 */
#pragma once

#include "gui/Dialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Control.h"
#include "gui/controls/ListBox.h"

#include <string>

/** The control @p id of @p dialog as a @p T, or null. */
template <class T>
T* ScreenControl(CDialog* dialog, i32 id)
{
	return dialog ? dynamic_cast<T*>(dialog->GetControl(id)) : nullptr;
}

/** The text of control @p id, at most @p limit bytes. */
inline std::string ScreenControlText(CDialog* dialog, i32 id, size_t limit)
{
	CControl* control = ScreenControl<CControl>(dialog, id);
	const char* text = control ? control->GetWindowText() : nullptr;
	std::string out = text ? text : "";
	if (out.size() > limit)
	{
		out.resize(limit);
	}
	return out;
}

/** Shows (Win32 show code 5) or hides (0) control @p id. */
inline void ShowScreenControl(CDialog* dialog, i32 id, bool show)
{
	if (CControl* control = ScreenControl<CControl>(dialog, id))
	{
		(void)control->Show(show ? 5 : 0);
	}
}

/** The list of a list box or of a combo box @p id, or null. */
inline CListBox* ScreenList(CDialog* dialog, i32 id)
{
	if (CComboBox* combo = ScreenControl<CComboBox>(dialog, id))
	{
		return combo->list;
	}
	return ScreenControl<CListBox>(dialog, id);
}
