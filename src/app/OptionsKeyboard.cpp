// The keyboard page of the options dialog: the shortcut rows with their keys, and rebinding a row.
#include "app/OptionsDialog.h"
#include "app/Session.h"
#include "base/TranslationTable.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ListBox.h"
#include "world/KeyNames.h"
#include "world/ShortcutTable.h"

#include <string>

namespace
{
constexpr i32 KeyEscape = 0x01;
constexpr i32 KeyBack = 0x0E;
constexpr i32 KeyReturn = 0x1C;

// Null when there is no page or the control is not a list box, so callers test the result before
// using it.
CListBox* NamesList(CChildDialog* page)
{
	return page ? dynamic_cast<CListBox*>(page->GetControl(eIdShortcutNames)) : nullptr;
}

CListBox* KeysList(CChildDialog* page)
{
	return page ? dynamic_cast<CListBox*>(page->GetControl(eIdShortcutKeys)) : nullptr;
}

/** The page's context: the editor's shortcuts in the map editor, else the game's. */
i32 ContextFlag()
{
	return GameMode == eModeEditor ? eShortcutInEditor : eShortcutInGame;
}

/** Shows row @p row of the keys list as @p text. */
void SetRowText(CChildDialog* page, i32 row, const char* text)
{
	CListBox* keys = KeysList(page);
	// The text array is written directly, so the row is checked against the list's own count
	// first, and the items are laid out again afterwards.
	if (keys && row >= 0 && row < keys->Count())
	{
		keys->texts[static_cast<size_t>(row)] = text;
		keys->LayoutItems();
	}
}

/** Row @p row of the keys list shows @p record's binding again. */
void RedrawRow(CChildDialog* page, const CGameSettings& record, i32 row)
{
	const SOptionsDialogState& state = OptionsDialog;
	// A row is an index into rowShortcuts, not a shortcut number. The value -1, which stands for
	// no edited row, is ignored here.
	if (row < 0 || row >= static_cast<i32>(state.rowShortcuts.size()))
	{
		return;
	}
	const i32 shortcut = state.rowShortcuts[static_cast<size_t>(row)];
	CCountedString text;
	FormatShortcutKeys(shortcut, record.shortcuts[shortcut].key, record.shortcuts[shortcut].modifier, text, 0);
	SetRowText(page, row, text.Text());
}

/** Both lists select @p row and show it. */
void SelectRow(CChildDialog* page, i32 row)
{
	// Names and keys are two separate controls, so selection and scrolling are set on both to keep
	// their rows side by side.
	for (CListBox* list : {NamesList(page), KeysList(page)})
	{
		if (list)
		{
			(void)list->SetCurSel(row);
			(void)list->EnsureVisible(row);
		}
	}
}

/** Every other shortcut in the page's rows bound to @p key with @p modifier (or ignoring modifiers) loses its key. */
void ClearShortcutDuplicates(CChildDialog* page, CGameSettings& record, i32 key, i32 modifier, i32 edited)
{
	const std::vector<i32>& rows = OptionsDialog.rowShortcuts;
	for (size_t row = 0; row < rows.size(); ++row)
	{
		const i32 other = rows[row];
		CKeyBinding& binding = record.shortcuts[other];
		// The edited shortcut is skipped so that it cannot lose its own key. One that ignores
		// modifiers clashes on the key alone, whatever modifier is held.
		if (other != edited && binding.key == key &&
			(binding.modifier == modifier || (ShortcutTable[other].flags & eShortcutAnyModifier)))
		{
			binding.key = 0;
			binding.modifier = 0;
			RedrawRow(page, record, static_cast<i32>(row));
		}
	}
}

/** Selects every row bound to @p key with @p modifier, walking from after the selection round to it. */
void SelectShortcutByKey(CChildDialog* page, const CGameSettings& record, i32 key, i32 modifier)
{
	CListBox* names = NamesList(page);
	const i32 count = static_cast<i32>(OptionsDialog.rowShortcuts.size());
	if (!names || count == 0)
	{
		return;
	}
	const i32 start = names->selection;
	for (i32 step = 1; step <= count; ++step)
	{
		// The walk starts after the selection and wraps round: with 5 rows and row 3 selected it
		// visits 4, 0, 1, 2 and stops at 3. With no selection (-1) it visits 0 to 4 and the stop
		// below never applies.
		const i32 row = ((start < 0 ? -1 : start) + step) % count;
		if (row == start)
		{
			break;
		}
		const i32 shortcut = OptionsDialog.rowShortcuts[static_cast<size_t>(row)];
		const CKeyBinding& binding = record.shortcuts[shortcut];
		if (binding.key == key &&
			((ShortcutTable[shortcut].flags & eShortcutAnyModifier) || binding.modifier == modifier))
		{
			SelectRow(page, row);
		}
	}
}

// Needs a valid editedShortcut, so it is called only during a rebinding. A shortcut that ignores
// modifiers is stored with modifier 0, whatever was held.
void StoreBinding(CGameSettings& record, i32 key, i32 modifier)
{
	SOptionsDialogState& state = OptionsDialog;
	CKeyBinding& binding = record.shortcuts[state.editedShortcut];
	binding.set = 1;
	binding.key = key;
	binding.modifier = (ShortcutTable[state.editedShortcut].flags & eShortcutAnyModifier) ? 0 : modifier;
	state.shortcutsChanged = 1;
}
} // namespace

// The row map and both lists grow in the same loop, which keeps one row number valid for all
// three. If only shortcuts 0, 2 and 5 carry the context flag, row 1 is shortcut 2.
void FillShortcutLists(CChildDialog* page, const CGameSettings& record)
{
	SOptionsDialogState& state = OptionsDialog;
	state.rowShortcuts.clear();
	CListBox* names = NamesList(page);
	CListBox* keys = KeysList(page);
	if (names)
	{
		names->ResetContent();
	}
	if (keys)
	{
		keys->ResetContent();
	}
	const i32 context = ContextFlag();
	for (i32 shortcut = 0; shortcut < ShortcutCount; ++shortcut)
	{
		if (!(ShortcutTable[shortcut].flags & context))
		{
			continue;
		}
		state.rowShortcuts.push_back(shortcut);
		CCountedString text;
		FormatShortcutKeys(shortcut, record.shortcuts[shortcut].key, record.shortcuts[shortcut].modifier, text, 0);
		if (names)
		{
			(void)names->InsertItem(names->Count(), Translate(ShortcutTable[shortcut].name), 0);
		}
		if (keys)
		{
			(void)keys->InsertItem(keys->Count(), text.Text(), 0);
		}
	}
	state.editing = 0;
	state.editedRow = -1;
	state.editedShortcut = -1;
}

void ResetShortcuts(CChildDialog* page, CGameSettings& record)
{
	// Runs over the whole table, so the bindings of the other context, which the page does not
	// list, go back to their defaults too.
	for (i32 shortcut = 0; shortcut < ShortcutCount; ++shortcut)
	{
		record.shortcuts[shortcut] = {1, ShortcutTable[shortcut].defaultKey, ShortcutTable[shortcut].defaultModifier};
	}
	OptionsDialog.shortcutsChanged = 1;
	CListBox* names = NamesList(page);
	// Selection and scroll position are read before the refill empties the lists, then given to
	// both lists afterwards.
	const i32 selection = names ? names->selection : -1;
	const i32 top = names ? names->top : 0;
	FillShortcutLists(page, record);
	for (CListBox* list : {NamesList(page), KeysList(page)})
	{
		if (list)
		{
			list->SetTopIndex(top);
			(void)list->SetCurSel(selection);
		}
	}
}

void BeginShortcutEdit(CChildDialog* page, i32 row)
{
	SOptionsDialogState& state = OptionsDialog;
	if (row < 0 || row >= static_cast<i32>(state.rowShortcuts.size()))
	{
		return;
	}
	state.editing = 1;
	state.editedRow = row;
	state.editedShortcut = state.rowShortcuts[static_cast<size_t>(row)];
	// Only the shown text changes here. The record keeps the old binding until a key is accepted,
	// so cancelling can restore the row from it.
	SetRowText(page, row, Translate("translateKeyNone"));
	SelectRow(page, row);
}

// Ends a successful rebinding as well as an abandoned one: the row is redrawn from the record,
// which by then holds either the new binding or the untouched old one.
void CancelShortcutEdit(CChildDialog* page, const CGameSettings& record)
{
	SOptionsDialogState& state = OptionsDialog;
	if (state.editing)
	{
		RedrawRow(page, record, state.editedRow);
		SelectRow(page, state.editedRow);
	}
	// The edited row and shortcut keep their last values, so they mean something only while
	// editing is set.
	state.editing = 0;
}

void ShortcutKeyDown(CChildDialog* page, CGameSettings& record, i32 key)
{
	SOptionsDialogState& state = OptionsDialog;
	const i32 modifier = GetPressedModifierKey();
	if (!state.editing)
	{
		CListBox* names = NamesList(page);
		// Enter with no row selected falls through to the search, like other keys.
		if (key == KeyReturn && names && names->selection >= 0)
		{
			BeginShortcutEdit(page, names->selection);
		}
		else
		{
			SelectShortcutByKey(page, record, key, modifier);
		}
		return;
	}
	if (key == KeyEscape)
	{
		CancelShortcutEdit(page, record);
		return;
	}
	// Backspace unbinds the shortcut, so it cannot itself be assigned on this page.
	if (key == KeyBack)
	{
		record.shortcuts[state.editedShortcut].key = 0;
		record.shortcuts[state.editedShortcut].modifier = 0;
		state.shortcutsChanged = 1;
		CancelShortcutEdit(page, record);
		return;
	}
	// A reserved key is ignored and editing stays on, so another key can be pressed at once.
	if (IsReservedKey(key))
	{
		return;
	}
	const i32 edited = state.editedShortcut;
	const i32 flags = ShortcutTable[edited].flags;
	if (flags & eShortcutConflictCheck)
	{
		ClearShortcutDuplicates(page, record, key, modifier, edited);
		StoreBinding(record, key, modifier);
	}
	else
	{
		// A shortcut outside the conflict check may share a key with another such one, but not with a global one.
		bool refused = false;
		for (i32 other = 0; other < ShortcutCount && !refused; ++other)
		{
			const CKeyBinding& binding = record.shortcuts[other];
			const i32 otherFlags = ShortcutTable[other].flags;
			if ((otherFlags & eShortcutConflictCheck) && binding.key == key &&
				((otherFlags & eShortcutAnyModifier) || binding.modifier == modifier))
			{
				// A clash refuses the key unless the edited shortcut has the game flag and the
				// other lacks it. A game shortcut may thus share a key with an editor-only one:
				// !(true && true) is false. The first refusal ends the loop.
				refused = !((flags & eShortcutInGame) && !(otherFlags & eShortcutInGame));
			}
		}
		if (!refused)
		{
			StoreBinding(record, key, modifier);
		}
	}
	// After a refusal nothing was stored, so this shows the old binding again and ends the
	// editing.
	CancelShortcutEdit(page, record);
}
