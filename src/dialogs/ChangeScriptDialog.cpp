/*
 * Lets the player pick a unit script for the selected objects. On DialogInit the list is filled
 * with the scripts that fit at least one of them, and the one they all run is preselected if there
 * is one. The OK button turns the chosen row back into a GUID and hands it to the game controller,
 * which does the actual change. List rows and scriptGuids run in parallel, so both must grow
 * together.
 */
#include "dialogs/ChangeScriptDialog.h"

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "dialogs/FullScreenDialog.h"
#include "game/LevelPlayer.h"
#include "gui/controls/ListBox.h"
#include "units/CacheListing.h"
#include "units/Platoon.h"
#include "units/ScriptedUnit.h"
#include "world/ClassIds.h"

#include <cstring>

namespace
{
bool SameGuid(const GUID& a, const GUID& b)
{
	// A GUID has no padding bytes, so comparing the raw memory compares exactly its value.
	return std::memcmp(&a, &b, sizeof a) == 0;
}

/** The unit script an object runs: scripted units and platoons have one; 0 for anything else. */
bool ScriptOf(CWorldObject* object, GUID& out)
{
	// The type id is checked before each static_cast, which does no check itself. When neither
	// class matches, out is left untouched.
	const u32 type = object->GetTypeId();
	if (IsClassId(type, eClassScriptedUnit))
	{
		static_cast<CScriptedUnit*>(object)->GetUnitScriptGuid(out);
		return true;
	}
	if (IsClassId(type, eClassPlatoon))
	{
		static_cast<CPlatoon*>(object)->GetScriptGuid(out);
		return true;
	}
	return false;
}

/** The live objects of the selection (dead ones are dropped from it on the way). */
std::vector<CWorldObject*> LiveSelection(CLazyList* list)
{
	std::vector<CWorldObject*> live;
	i32 index = 0;
	// The index is passed by reference and then moved past the object found, so the next search
	// starts behind it.
	while (CWorldObject* object = NextLiveObject(list, index))
	{
		live.push_back(object);
		++index;
	}
	return live;
}
} // namespace

void CChangeScriptDialog::FillList()
{
	CGameController* controller = GameController;
	CLazyList* selection = controller ? *controller->GetSelection() : nullptr;
	// 1.-2. The caption, and only the local player's own selection gets scripts.
	const std::vector<CWorldObject*> live = LiveSelection(selection);
	SetControlText(eIdScriptCaption, Translate(live.size() > 1 ? "translateChangeScriptSelectScriptMultiple"
															   : "translateChangeScriptSelectScriptSingle"));
	// The emptiness test must come first because front() needs an element. Ownership is judged by
	// the first object alone.
	if (live.empty() || !controller || live.front()->GetLevelPlayer() != controller->GetLocalPlayer())
	{
		return;
	}
	auto* list = dynamic_cast<CListBox*>(GetControl(eIdScriptList));
	// 3.-4.
	CDynArray<GUID> guids;
	CDynArray<CCountedString> names;
	CDynArray<i32> kinds;
	ListUnitScripts(guids, names, kinds);
	std::vector<u8> listed(static_cast<size_t>(guids.Count()), 0);
	// From here on, -1 means no running script found yet, -2 that the objects differ or run an
	// unlisted script, and 0 or more is the common script's row. Once -2 is set it stays.
	currentScript = -1;
	// The row the next new script will get; it matches the index in scriptGuids only if that
	// vector is empty on entry.
	i32 nextIndex = 0;
	GUID currentGuid = {};
	// 5. Every selected object in order: the scripts that fit it, and whether they all run the same listed one.
	for (CWorldObject* object : live)
	{
		GUID running = {};
		if (!ScriptOf(object, running))
		{
			continue;
		}
		bool anyMatch = false;
		for (i32 v = 0; v < guids.Count(); ++v)
		{
			const bool match = SameGuid(guids[v], running);
			// Noted before the kind test, so a running script that is listed but does not fit
			// still counts as known.
			anyMatch = anyMatch || match;
			if (!ScriptKindFitsObjectOf(object, kinds[v], 1))
			{
				continue;
			}
			if (!listed[static_cast<size_t>(v)])
			{
				if (list)
				{
					(void)list->InsertItem(list->Count(), names[v].Text(), 0);
				}
				scriptGuids.push_back(guids[v]);
				listed[static_cast<size_t>(v)] = 1;
				// A match on a row added just now, when a common script is already set, means this
				// object runs a different one.
				if (currentScript >= 0 && match)
				{
					currentScript = -2;
				}
				else if (currentScript == -1 && match)
				{
					currentScript = nextIndex;
					currentGuid = running;
				}
				++nextIndex;
			}
			else if (currentScript >= 0 && match && !SameGuid(running, currentGuid))
			{
				currentScript = -2;
			}
		}
		if (!anyMatch)
		{
			currentScript = -2;
		}
	}
	// 6.
	if (list && currentScript >= 0)
	{
		(void)list->SetCurSel(currentScript);
		(void)list->EnsureVisible(currentScript);
	}
}

i32 CChangeScriptDialog::Open()
{
	if (!CreateFromResource(eChangeScriptResource, nullptr) || Run(&ChangeScriptDialogProc, 0, 1, 0) != 1)
	{
		return 0;
	}
	// The size is known only once the dialog is built, and it is moved before Show so that it
	// first appears in its final place.
	i32 x = 0, y = 0;
	CenterInFreeScreenArea(rect.Width(), rect.Height(), x, y);
	MoveTo(x, y, -1);
	(void)Show(5);
	return 1;
}

i32 ChangeScriptDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	auto* self = dynamic_cast<CChangeScriptDialog*>(dialog);
	if (!self)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	switch (type)
	{
	case DialogButton:
		if (id == 1)
		{
			// While a network game is paused the click is swallowed: no order goes out and the
			// dialog stays open.
			if (IsNetworkGamePaused())
			{
				return 1;
			}
			auto* list = dynamic_cast<CListBox*>(self->GetControl(eIdScriptList));
			const i32 chosen = list && (list->state & ListModeMask) == ListModeSingle ? list->selection : -1;
			// Choosing the script that all already run sends nothing. With -1 or -2 in
			// currentScript no row equals it, so each valid choice is sent.
			if (chosen >= 0 && chosen != self->currentScript && chosen < static_cast<i32>(self->scriptGuids.size()) &&
				GameController)
			{
				// The order travels like every other (through the network in a network game).
				GameController->SetUnitScript(self->scriptGuids[static_cast<size_t>(chosen)]);
			}
			(void)self->Close(-1);
		}
		else if (id == 2)
		{
			(void)self->Close(-1);
		}
		return 1;
	case DialogInit:
		self->FillList();
		return 1;
	case DialogKeyUp:
		if ((parameter & 0xFF) == 1)
		{
			(void)self->Close(-1);
			return 1;
		}
		(void)DefaultDialogProc(dialog, type, id, parameter);
		return 1;
	default:
		break;
	}
	(void)DefaultDialogProc(dialog, type, id, parameter);
	return 1;
}
