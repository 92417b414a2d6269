/*
 * Lets the player pick the colour for the selected repair vehicles. Fill lists the colours and
 * keeps rowColours in step with the rows, so that the callback can turn the selected row into a
 * colour index for the game controller. ForEachRepainter decides which selected objects count when
 * Fill looks for a shared colour to preselect.
 */
#include "dialogs/RepaintDialog.h"

#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "dialogs/AllianceDialog.h"
#include "game/Player.h"
#include "gui/controls/ListBox.h"
#include "units/Repairer.h"

namespace
{
constexpr u32 eMessageKey = 257;
constexpr i32 eKeyEscape = 1;

/** Calls @p visit with every live repair vehicle of the local player in the selection that can repaint. */
template <class F>
void ForEachRepainter(F visit)
{
	if (!GameController || !GameController->localPlayer)
	{
		return;
	}
	CLazyList*& list = *GameController->GetSelection();
	const u16 own = GameController->localPlayer->ownBit;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
	{
		CRepairer* repairer = dynamic_cast<CRepairer*>(object);
		CLevelPlayer* owner = repairer ? repairer->GetLevelPlayer() : nullptr;
		if (repairer && owner && owner->ownBit == own && repairer->CanRepaint())
		{
			visit(*repairer);
		}
	}
}
} // namespace

i32 CRepaintColourDialog::Open()
{
	return CreateFromResource(eRepaintResource, nullptr) ? RunCentredDialog(this, RepaintColourDialogProc, 0) : 0;
}

void CRepaintColourDialog::Fill()
{
	// Cleared before the early return, so that no colours of an earlier fill stay behind.
	rowColours.clear();
	CListBox* list = dynamic_cast<CListBox*>(GetControl(eRepaintListId));
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	if (!list || !local || !local->player)
	{
		return;
	}
	const i32 own = local->colour;
	auto addRow = [&](const CPlayer& player, i32 colour)
	{
		// Each colour goes in together with its row, which lets the callback use the row number as
		// index. The row's value is the colour plus 1, so colour 3 gives 4; 0 stands for a colour
		// outside 0 to 15.
		rowColours.push_back(colour);
		(void)list->InsertItem(list->Count(), PlayerDisplayName(player).Text(),
							   colour >= 0 && colour < 16 ? static_cast<u32>(colour + 1) : 0);
	};
	addRow(*local->player, own);
	for (const CPlayer* player : PlayerTable)
	{
		// The player's own colour already has the first row. Others who share a colour still get a
		// row each, and preselection takes the first match.
		if (player && player->colourIndex != own)
		{
			addRow(*player, player->colourIndex);
		}
	}
	i32 count = 0;
	i32 colour = -1;
	bool same = true;
	ForEachRepainter(
		[&](CRepairer& repairer)
		{
			if (count++ == 0)
			{
				// The first vehicle sets the colour to compare with: paint numbers 2, 2 and 5
				// leave nothing preselected.
				colour = repairer.paintNumber;
			}
			else if (repairer.paintNumber != colour)
			{
				same = false;
			}
		});
	if (count > 0 && same)
	{
		for (std::size_t row = 0; row < rowColours.size(); ++row)
		{
			if (rowColours[row] == colour)
			{
				(void)list->SetCurSel(static_cast<i32>(row));
				break;
			}
		}
	}
}

i32 RepaintColourDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CRepaintColourDialog* repaint = dynamic_cast<CRepaintColourDialog*>(dialog);
	if (!repaint)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	if (type == DialogInit)
	{
		repaint->Fill();
		return 1;
	}
	if (type == DialogButton)
	{
		if (id == 1)
		{
			// While a network game is paused, OK does nothing and the dialog stays open.
			if (IsNetworkGamePaused())
			{
				return 1;
			}
			CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(eRepaintListId));
			// A disabled list counts as no selection; the dialog then closes without an order.
			const i32 row = list && !(list->state & ControlDisabled) ? list->selection : -1;
			if (GameController && row >= 0 && row < static_cast<i32>(repaint->rowColours.size()))
			{
				GameController->IssueResearchCommand(repaint->rowColours[static_cast<std::size_t>(row)]);
			}
			(void)dialog->Close(-1);
		}
		else if (id == 2)
		{
			(void)dialog->Close(-1);
		}
		return 1;
	}
	if (type == eMessageKey && (parameter & 0xFF) == eKeyEscape)
	{
		(void)dialog->Close(-1);
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}
