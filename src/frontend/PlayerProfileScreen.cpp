#include "frontend/PlayerProfileScreen.h"

#include "base/StringArray.h"
#include "base/TranslationTable.h"
#include "controller/PlayerProfileRecord.h"
#include "frontend/PlayerProfileStore.h"
#include "gui/Dialog.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"

namespace
{
/** Yes/No buttons of the deletion question. */
constexpr u32 ButtonSetYesNo = 4;

/** The deletion question's answer, taken at the next timer message (0: none). */
i32 PendingDeleteAnswer = 0;

u32 CurrentScreenCode()
{
	return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF;
}

CListBox* ProfileList(CDialog* dialog)
{
	return dynamic_cast<CListBox*>(dialog->GetControl(eProfileList));
}

/** The typed new name ("" when there is no edit). */
const char* NewName(CDialog* dialog)
{
	CControl* edit = dialog->GetControl(eProfileNewName);
	const char* text = edit ? edit->GetWindowText() : nullptr;
	return text ? text : "";
}

/** The data file of the profile @p name of @p kind; empty when there is none (or no profile store). */
CCountedString FindProfile(const char* name, i32 kind)
{
	return PlayerProfileStore.find ? PlayerProfileStore.find(name, kind) : CCountedString();
}

/** Makes the profile @p name of @p kind current; 0 when it cannot be (or there is no profile store). */
i32 SelectProfile(const char* name, i32 kind)
{
	return PlayerProfileStore.select ? PlayerProfileStore.select(name, kind) : 0;
}

/** The selected entry's name; false when nothing is selected. */
bool SelectedName(CDialog* dialog, CCountedString& out)
{
	const CListBox* list = ProfileList(dialog);
	return list && list->selection >= 0 && list->GetItemText(list->selection, out) >= 0;
}

void FillList(CDialog* dialog, i32 kind)
{
	CListBox* list = ProfileList(dialog);
	if (!list)
	{
		return;
	}
	list->ResetContent();
	CStringArray names;
	if (PlayerProfileStore.list)
	{
		(void)PlayerProfileStore.list(names, kind);
	}
	(void)list->AddStrings(names);
	if (list->Count() > 0)
	{
		(void)list->SetCurSel(0);
	}
}

void AskToDelete(CDialog* dialog, i32 kind)
{
	const CControl* list = ProfileList(dialog);
	CCountedString name;
	if (!list || (list->state & ControlDisabled) || !SelectedName(dialog, name))
	{
		return;
	}
	if (!FindProfile(name.Text(), kind).IsEmpty())
	{
		(void)ShowMessageBox(Translate("translatePlayerDeletionQuestion"), ButtonSetYesNo, nullptr,
							 &PendingDeleteAnswer, GetLookTable(58), nullptr, 0);
	}
}

void DeleteSelected(CDialog* dialog, i32 kind)
{
	CListBox* list = ProfileList(dialog);
	CCountedString name;
	if (!list || !SelectedName(dialog, name))
	{
		return;
	}
	const CCountedString file = FindProfile(name.Text(), kind);
	(void)list->DeleteItem(list->selection);
	if (!file.IsEmpty())
	{
		if (PlayerProfileStore.remove)
		{
			(void)PlayerProfileStore.remove(file.Text());
		}
	}
}

/** A button that leads to a page above the profile page: 1 to go on with a profile current, else 0. */
i32 EnterWithProfile(CDialog* dialog, i32 kind, u32 parameter)
{
	const char* typed = NewName(dialog);
	if (*typed)
	{
		if (parameter != 0 && parameter != eProfileNewName)
		{
			return 0;
		}
		// The edit's text is copied: creating and selecting may redraw the dialog.
		const CCountedString name(typed);
		return PlayerProfileStore.create && PlayerProfileStore.create(name.Text(), kind) &&
					   SelectProfile(name.Text(), kind)
				   ? 1
				   : 0;
	}
	CCountedString name;
	if ((parameter != 0 && parameter != eProfileList) || !SelectedName(dialog, name))
	{
		return 0;
	}
	return SelectProfile(name.Text(), kind) ? 1 : 0;
}

bool IsScreenCodeAbovePage1(i32 id)
{
	return id >= 0 && id <= 0xFF && (id & 0x1F) > 1;
}
} // namespace

i32 ProfileKindOfScreen(u32 code)
{
	switch ((code >> 5) & 7)
	{
	case 1:
		return eProfileRIR;
	case 2:
		return eProfileED;
	case 3:
		return eProfileLC;
	default:
		return eProfileSkirmishNetwork;
	}
}

i32 ProfileEnterButton(u32 code)
{
	switch ((code >> 5) & 7)
	{
	case 4:
		return 4;
	case 5:
		return 3;
	default:
		return 2;
	}
}

i32 PlayerProfileScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	const u32 code = CurrentScreenCode();
	const i32 kind = ProfileKindOfScreen(code);
	switch (type)
	{
	case DialogInit:
		PendingDeleteAnswer = 0;
		FillList(dialog, kind);
		return 1;
	case DialogTimer:
		if (PendingDeleteAnswer == MessageBoxYes)
		{
			DeleteSelected(dialog, kind);
		}
		PendingDeleteAnswer = 0;
		return 1;
	case DialogButton:
		if (id == eProfileDelete)
		{
			AskToDelete(dialog, kind);
			return 0;
		}
		// Back (pages 0 and 1) and every button that is no screen code go to the front end unchanged.
		if (!IsScreenCodeAbovePage1(id))
		{
			return 1;
		}
		return EnterWithProfile(dialog, kind, parameter);
	case DialogLButtonDblClk:
		if (id == eProfileList)
		{
			CCountedString name;
			if (SelectedName(dialog, name) && SelectProfile(name.Text(), kind))
			{
				(void)dialog->SendMessage(DialogButton, ProfileEnterButton(code), eProfileList);
			}
			return 0;
		}
		return 1;
	case EditEnter:
		if (id == eProfileNewName)
		{
			(void)dialog->SendMessage(DialogButton, ProfileEnterButton(code), eProfileNewName);
			return 0;
		}
		return 1;
	default:
		return 1;
	}
}

void InstallPlayerProfileScreen()
{
	FrontEndHooks.screenHandlers[1] = &PlayerProfileScreenProc;
}
