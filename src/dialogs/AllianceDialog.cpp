/*
 * Runs the in-game dialogs for changing alliances, answering an alliance request and giving units
 * or money to an ally. Each Open creates the dialog from its resource and hands it to
 * RunCentredDialog with its own procedure, which fills the controls on DialogInit and turns later
 * button, list and key messages into GameController calls. List rows skip the local player and
 * empty slots, so rowPlayers maps a row back to its index in PlayerTable. The side-by-side lists
 * act as one table, and the procedures keep their selection and scrolling in step. Orders to the
 * controller are held back while a network game is paused.
 */
#include "dialogs/AllianceDialog.h"

#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "dialogs/FullScreenDialog.h"
#include "game/Player.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"

namespace
{
constexpr u32 eMessageKey = 257;
constexpr i32 eKeyEscape = 1;

/** The local player of the game controller, or null. */
CPlayer* LocalPlayer()
{
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	return local ? local->player : nullptr;
}

// Null both for an index outside the table and for an empty slot.
CPlayer* TablePlayer(i32 index)
{
	return index >= 0 && index < MaxPlayers ? PlayerTable[index] : nullptr;
}

/** The row style of a player's rows: its colour index + 1; colours outside the table get the plain style. */
u32 RowStyle(i32 colour)
{
	return colour >= 0 && colour < 16 ? static_cast<u32>(colour + 1) : 0;
}

CListBox* ListOf(CDialog* dialog, i32 id)
{
	// Gives null when the control is missing or is not a list box, so callers test the result.
	return dynamic_cast<CListBox*>(dialog->GetControl(id));
}

i32 IsEscape(u32 type, u32 parameter)
{
	// Only the low byte of the parameter is compared; higher bits are ignored.
	return type == eMessageKey && (parameter & 0xFF) == eKeyEscape ? 1 : 0;
}

/** Actions offered for each status, in button order; 0 ends. */
const i32 StatusActions[4][3] = {{2, 3, 4}, {2, 3, 4}, {1, 3, 4}, {1, 2, 4}};
// Indexed by action code. Code 0 has no text because it marks a button slot as free.
const char* const ActionKeys[5] = {nullptr, "translateDialogAllianceAlly", "translateDialogAllianceNeutral",
								   "translateDialogAllianceEnemy", "translateDialogButtonClose"};
} // namespace

// Must stay in ascending order, since NextGiftAmount looks only one step ahead to decide whether
// the money suffices.
const i32 GiftAmounts[4] = {500, 1000, 2000, 5000};

// The order of the tests is the rule: a request still waiting hides an ally or neutral bit for the
// same player, and ally goes before neutral. A player with none of the bits, or an index outside
// 0..15, is an enemy.
i32 GetAllianceStatus(const CPlayer& local, i32 other)
{
	if (other < 0 || other > 15)
	{
		return eAllianceEnemy;
	}
	const u32 bit = 1u << other;
	if (local.requestsSent & bit)
	{
		return eAllianceWaiting;
	}
	if (local.allyMask & bit)
	{
		return eAllianceAlly;
	}
	if (local.neutralMask & bit)
	{
		return eAllianceNeutral;
	}
	return eAllianceEnemy;
}

const char* AllianceStatusKey(i32 status)
{
	switch (status)
	{
	case eAllianceWaiting:
		return "translateAllianceStatusWaiting";
	case eAllianceAlly:
		return "translateAllianceStatusAlly";
	case eAllianceNeutral:
		return "translateAllianceStatusNeutral";
	default:
		return "translateAllianceStatusEnemy";
	}
}

// Null for a race outside 1..3; the lists then get an empty row instead of none, which keeps their
// rows aligned.
const char* RaceTextKey(i32 race)
{
	switch (race)
	{
	case 1:
		return "translateRaceRIR";
	case 2:
		return "translateRaceED";
	case 3:
		return "translateRaceLC";
	default:
		return nullptr;
	}
}

CCountedString PlayerDisplayName(const CPlayer& player)
{
	CCountedString name(player.name);
	GetDefaultPlayerName(name, player.race);
	return name;
}

// Steps to the next amount and wraps to the first when the money falls short or the last is
// reached. With 2500, index 1 goes to 2 (2000 is covered), and index 2 goes back to 0 because 5000
// is not.
i32 NextGiftAmount(i32 index, i32 money)
{
	if (index < 0 || index >= 3)
	{
		return 0;
	}
	return money < GiftAmounts[index + 1] ? 0 : index + 1;
}

// The dialog is positioned only after Run has returned 1 and is shown last, so it appears in its
// final place. Returns 0 if Run fails, 1 otherwise.
i32 RunCentredDialog(CDialog* dialog, DialogProc proc, u32 parameter)
{
	if (dialog->Run(proc, parameter, 1, 0) != 1)
	{
		return 0;
	}
	i32 x = 0;
	i32 y = 0;
	CenterInFreeScreenArea(dialog->rect.Width(), dialog->rect.Height(), x, y);
	dialog->MoveTo(x, y, -1);
	(void)dialog->Show(5);
	return 1;
}

// ---- Alliance dialog ----

i32 CAllianceDialog::Open()
{
	return CreateFromResource(eAllianceResource, nullptr) ? RunCentredDialog(this, AllianceDialogProc, 0) : 0;
}

// Row n of the three lists and of the three row vectors must describe the same player, so they are
// filled in one pass. If the local player is in slot 0 and slot 1 is empty, slots 2 and 3 become
// rows 0 and 1.
void CAllianceDialog::Fill()
{
	for (i32 i = 0; i < 4; ++i)
	{
		buttons[i] = dynamic_cast<CButton*>(GetControl(eAllianceFirstButtonId + i));
	}
	lists[0] = ListOf(this, eAlliancePlayersId);
	lists[1] = ListOf(this, eAllianceRaceId);
	lists[2] = ListOf(this, eAllianceStatusId);
	rowPlayers.clear();
	rowColours.clear();
	rowStatuses.clear();
	const CPlayer* local = LocalPlayer();
	for (i32 index = 0; local && index < MaxPlayers; ++index)
	{
		const CPlayer* player = PlayerTable[index];
		if (!player || player == local)
		{
			continue;
		}
		const i32 status = GetAllianceStatus(*local, index);
		rowPlayers.push_back(index);
		rowColours.push_back(player->colourIndex);
		rowStatuses.push_back(status);
		const u32 style = RowStyle(player->colourIndex);
		const char* race = RaceTextKey(player->race);
		if (lists[0])
		{
			(void)lists[0]->InsertItem(lists[0]->Count(), PlayerDisplayName(*player).Text(), style);
		}
		if (lists[1])
		{
			(void)lists[1]->InsertItem(lists[1]->Count(), race ? Translate(race) : "", style);
		}
		if (lists[2])
		{
			(void)lists[2]->InsertItem(lists[2]->Count(), Translate(AllianceStatusKey(status)), style);
		}
	}
	// No row has been chosen yet, so only Close is offered.
	UpdateActionButtons(-1);
}

// Takes the first slot whose code is 0, so buttons fill up in the order of the calls. The code is
// kept even if the button control is missing; with all four slots taken the call does nothing.
void CAllianceDialog::AddActionButton(const char* key, i32 code)
{
	for (i32 i = 0; i < 4; ++i)
	{
		if (codes[i] == 0)
		{
			codes[i] = code;
			if (buttons[i])
			{
				buttons[i]->SetText(Translate(key));
				(void)buttons[i]->Show(5);
			}
			return;
		}
	}
}

// All codes are zeroed and all buttons hidden first, because AddActionButton searches for zeros.
// For the actions 1, 3, 4 the first three buttons become ally, enemy and close, and the fourth
// stays hidden.
void CAllianceDialog::UpdateActionButtons(i32 status)
{
	for (i32 i = 0; i < 4; ++i)
	{
		codes[i] = 0;
		if (buttons[i])
		{
			(void)buttons[i]->Show(0);
		}
	}
	if (status < 0 || status > 3)
	{
		// Nothing selected: only Close.
		AddActionButton(ActionKeys[4], 4);
		return;
	}
	for (const i32 code : StatusActions[status])
	{
		AddActionButton(ActionKeys[code], code);
	}
}

// Compares each row with the status last shown and rewrites only the rows that differ. It neither
// adds nor removes players; that is left to Fill.
void CAllianceDialog::RefreshStatuses()
{
	const CPlayer* local = LocalPlayer();
	CListBox* statusList = lists[2];
	if (!local)
	{
		return;
	}
	for (std::size_t row = 0; row < rowPlayers.size(); ++row)
	{
		const i32 status = GetAllianceStatus(*local, rowPlayers[row]);
		if (status == rowStatuses[row])
		{
			continue;
		}
		// Stored even without a status list, since AllianceDialogProc picks the action buttons
		// from rowStatuses.
		rowStatuses[row] = status;
		if (!statusList)
		{
			continue;
		}
		const i32 index = static_cast<i32>(row);
		// Read before the row is deleted and inserted again, so that the selection can be put back
		// afterwards. A disabled list counts as having none.
		const i32 selected = (statusList->state & ControlDisabled) ? -1 : statusList->selection;
		(void)statusList->DeleteItem(index);
		(void)statusList->InsertItem(index, Translate(AllianceStatusKey(status)), RowStyle(rowColours[row]));
		if (selected == index)
		{
			(void)statusList->SetCurSel(index);
			// The selected player's status has changed, so the actions on offer must change with
			// it.
			UpdateActionButtons(status);
		}
	}
}

// Returns 1 for messages dealt with here and passes the others to DefaultDialogProc.
i32 AllianceDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CAllianceDialog* alliance = dynamic_cast<CAllianceDialog*>(dialog);
	if (!alliance)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	if (type == DialogInit)
	{
		alliance->Fill();
		return 1;
	}
	if (type == DialogButton && id >= eAllianceFirstButtonId && id < eAllianceFirstButtonId + 4)
	{
		// What a button does depends on the code its slot holds at the moment, not on its id; a
		// slot with code 0 does nothing.
		const i32 code = alliance->codes[id - eAllianceFirstButtonId];
		if (code == 4)
		{
			(void)alliance->Close(-1);
			return 1;
		}
		const i32 row = alliance->lists[0] ? alliance->lists[0]->selection : -1;
		// Needs a running game and a selected row that still maps to a player. The dialog stays
		// open after the action.
		if (code >= 1 && code <= 3 && !IsNetworkGamePaused() && GameController && row >= 0 &&
			row < static_cast<i32>(alliance->rowPlayers.size()))
		{
			const i32 player = alliance->rowPlayers[static_cast<std::size_t>(row)];
			if (code == 1)
			{
				GameController->RequestAlliance(player);
			}
			else if (code == 2)
			{
				GameController->OfferNeutrality(player);
			}
			else
			{
				GameController->DeclareEnemy(player);
			}
		}
		return 1;
	}
	// Any other button is swallowed here and does not reach DefaultDialogProc.
	if (type == DialogButton)
	{
		return 1;
	}
	if ((type == ListSelectionChanged || type == SliderFinal) &&
		(id == eAlliancePlayersId || id == eAllianceRaceId || id == eAllianceStatusId))
	{
		CListBox* from = ListOf(dialog, id);
		// The list that sent the message passes its selection or its top row to the other two and
		// is itself skipped. A top row is passed on only if the receiving list has such a row.
		for (CListBox* list : alliance->lists)
		{
			if (!list || list == from || !from)
			{
				continue;
			}
			if (type == ListSelectionChanged)
			{
				(void)list->SetCurSel(from->selection);
			}
			else if (from->top >= 0 && from->top < list->Count())
			{
				list->SetTopIndex(from->top);
			}
		}
		if (type == ListSelectionChanged && from && from->selection >= 0 &&
			from->selection < static_cast<i32>(alliance->rowStatuses.size()))
		{
			alliance->UpdateActionButtons(alliance->rowStatuses[static_cast<std::size_t>(from->selection)]);
		}
		return 1;
	}
	if (IsEscape(type, parameter))
	{
		(void)alliance->Close(-1);
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

// ---- Alliance request ----

i32 CAllianceRequestDialog::Open(i32 player)
{
	// Set before the dialog is created and run, because the DialogInit handler looks up the
	// requester to build the message.
	requester = player;
	return CreateFromResource(eAllianceRequestResource, nullptr) ? RunCentredDialog(this, AllianceRequestDialogProc, 0)
																 : 0;
}

// Both agreeing and refusing end here. The dialog closes even when no answer can be sent.
void CAllianceRequestDialog::Answer(i32 agree)
{
	if (GameController && requester >= 0 && requester < MaxPlayers)
	{
		GameController->AnswerAlliance(requester, agree);
	}
	(void)Close(-1);
}

i32 AllianceRequestDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CAllianceRequestDialog* request = dynamic_cast<CAllianceRequestDialog*>(dialog);
	if (!request)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	if (type == DialogInit)
	{
		if (const CPlayer* player = TablePlayer(request->requester))
		{
			// The name comes from a peer: PlayerNoticeName keeps it from opening colour tags of its own.
			CCountedString text(Translate("translateAllianceMessageFromPlayer"));
			text += PlayerNoticeName(*player, player->colourIndex);
			dialog->SetControlText(eAllianceRequesterId, text.Text());
		}
		return 1;
	}
	// During a pause the click is consumed without an answer and the dialog stays open.
	if (type == DialogButton && id == eAllianceAgreeId)
	{
		if (!IsNetworkGamePaused())
		{
			request->Answer(1);
		}
		return 1;
	}
	// Escape and the button with id 2 both count as a refusal; unlike agreeing, this is not held
	// back by a pause.
	if ((type == DialogButton && id == 2) || IsEscape(type, parameter))
	{
		request->Answer(0);
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

// ---- Gifts ----

i32 CGiftDialog::Open(i32 newMode)
{
	// Reduced to 0 for units or 1 for money before the dialog runs, since DialogInit chooses the
	// caption and the amount button by it.
	mode = newMode ? 1 : 0;
	return CreateFromResource(eGiftResource, nullptr) ? RunCentredDialog(this, GiftDialogProc, 0) : 0;
}

// Rebuilds the rows from nothing and remembers the ally mask they were built from, which Refresh
// compares later. Without a local player the mask is 0 and the lists stay empty.
void CGiftDialog::FillAllies()
{
	rowPlayers.clear();
	for (CListBox* list : lists)
	{
		if (list)
		{
			list->ResetContent();
		}
	}
	const CPlayer* local = LocalPlayer();
	allyMask = local ? local->allyMask : 0;
	for (i32 index = 0; local && index < MaxPlayers; ++index)
	{
		const CPlayer* player = PlayerTable[index];
		// Bit n of the mask stands for slot n: a mask of 6 lists the players in slots 1 and 2.
		if (!player || player == local || !(allyMask & (1 << index)))
		{
			continue;
		}
		rowPlayers.push_back(index);
		const u32 style = RowStyle(player->colourIndex);
		const char* race = RaceTextKey(player->race);
		if (lists[0])
		{
			(void)lists[0]->InsertItem(lists[0]->Count(), PlayerDisplayName(*player).Text(), style);
		}
		if (lists[1])
		{
			(void)lists[1]->InsertItem(lists[1]->Count(), race ? Translate(race) : "", style);
		}
	}
}

// Refills only when the mask has changed, because refilling empties both lists.
void CGiftDialog::Refresh()
{
	const CPlayer* local = LocalPlayer();
	if (local && local->allyMask != allyMask)
	{
		FillAllies();
	}
}

i32 GiftDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CGiftDialog* gift = dynamic_cast<CGiftDialog*>(dialog);
	if (!gift)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	if (type == DialogInit)
	{
		gift->lists[0] = ListOf(dialog, eAlliancePlayersId);
		gift->lists[1] = ListOf(dialog, eAllianceRaceId);
		gift->amountButton = dynamic_cast<CButton*>(dialog->GetControl(eGiftAmountId));
		if (gift->mode == 1)
		{
			dialog->SetControlText(eGiftCaptionId, Translate("translateDialogGiveMoneyToAlly"));
			// Reset together with the label, so that the amount shown, 500, is also the amount
			// given.
			gift->amountIndex = 0;
			if (gift->amountButton)
			{
				(void)gift->amountButton->Show(5);
				CCountedString amount;
				(void)FormatString(amount, "%d", GiftAmounts[0]);
				gift->amountButton->SetText(amount.Text());
			}
		}
		else
		{
			dialog->SetControlText(eGiftCaptionId, Translate("translateDialogGiveUnitsToAlly"));
			if (gift->amountButton)
			{
				(void)gift->amountButton->Show(0);
			}
		}
		gift->FillAllies();
		return 1;
	}
	if (type == DialogButton && id == 1)
	{
		if (IsNetworkGamePaused())
		{
			return 1;
		}
		const i32 row = gift->lists[0] ? gift->lists[0]->selection : -1;
		if (GameController && row >= 0 && row < static_cast<i32>(gift->rowPlayers.size()))
		{
			const i32 player = gift->rowPlayers[static_cast<std::size_t>(row)];
			if (gift->mode == 0)
			{
				GameController->GiveUnits(player);
			}
			else
			{
				GameController->GiveMoney(player, GiftAmounts[gift->amountIndex]);
			}
		}
		// A gift of units closes the dialog, while the money dialog stays open for further gifts.
		if (gift->mode == 0)
		{
			(void)gift->Close(-1);
		}
		return 1;
	}
	if (type == DialogButton && id == eGiftAmountId)
	{
		if (IsNetworkGamePaused())
		{
			return 1;
		}
		const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
		// Without a local player the money counts as 0, which brings the amount back to the first.
		gift->amountIndex = NextGiftAmount(gift->amountIndex, local ? local->money : 0);
		if (gift->amountButton)
		{
			CCountedString amount;
			(void)FormatString(amount, "%d", GiftAmounts[gift->amountIndex]);
			gift->amountButton->SetText(amount.Text());
		}
		return 1;
	}
	if ((type == DialogButton && id == eGiftCloseId) || IsEscape(type, parameter))
	{
		(void)gift->Close(-1);
		return 1;
	}
	if ((type == ListSelectionChanged || type == SliderFinal) && (id == eAlliancePlayersId || id == eAllianceRaceId))
	{
		CListBox* from = ListOf(dialog, id);
		// Picks the partner of the list that sent the message: the second for the first, and the
		// first otherwise.
		CListBox* other = gift->lists[from == gift->lists[0] ? 1 : 0];
		if (from && other && other != from)
		{
			if (type == ListSelectionChanged)
			{
				(void)other->SetCurSel(from->selection);
			}
			else if (from->top >= 0 && from->top < other->Count())
			{
				other->SetTopIndex(from->top);
			}
		}
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}
