/*
 * Runs the research screen: tabbed pages of projects in two columns, with the money and a note in
 * the heading. Open builds it all; later Refresh compares the game with the copies that the dialog
 * and its pages keep, and updates what differs. Clicks and keys enter through ResearchDialogProc
 * and go to the current page, which turns a picture's control id into an index of its list and
 * sends the order to the game controller. The page itself changes when a refresh sees the effect.
 * Tool tips are kept off on pages that are not active.
 */
#include "dialogs/ResearchDialog.h"

#include "base/GameClock.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/KeyCommands.h"
#include "dialogs/DialogMetrics.h"
#include "dialogs/FullScreenDialog.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/Interface.h"
#include "net/NetworkFlags.h"
#include "world/ParameterDatabase.h"
#include "world/ShortcutTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CResearchDialogOptions ResearchDialogOptions;
// Outlives the dialog: CloseAndRemember writes it and the next Open selects that tab.
i32 LastResearchTab = 0;

namespace
{
constexpr u32 eStylePage = 0x10000001;
constexpr u32 eStyleControl = 0x90000000;
constexpr u32 eMessageRightUp = 517;
constexpr u32 eMessageKey = 257;
constexpr i32 eKeyEscape = 1;
constexpr i32 eKeyLeftShift = 0x2A;
constexpr i32 eKeyRightShift = 0x36;
/** Keyboard commands of the vertical scroll shortcuts. */
constexpr i32 eShortcutScrollPrev = 214;
constexpr i32 eShortcutScrollNext = 215;

const char* const TabCaptions[4] = {"translateTabChassis", "translateTabWeapon", "translateTabAmmo",
									"translateTabSpecial"};

// Null without a controller or a local player; callers then treat the player as having no centres,
// money or projects.
CPlayer* LocalPlayer()
{
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	return local ? local->player : nullptr;
}

i32 ShiftHeld()
{
	// The high bit of a key's entry marks it as held down.
	return (KeyboardState[eKeyLeftShift] & 0x80) || (KeyboardState[eKeyRightShift] & 0x80) ? 1 : 0;
}

/** Copies the local player's research centres per level slot into @p out; 1 when they differ from what it held. */
i32 TakeResearchCentres(i32 (&out)[4])
{
	const CPlayer* player = LocalPlayer();
	i32 changed = 0;
	for (i32 slot = 0; slot < 4; ++slot)
	{
		const i32 centres = player ? player->workingPerSlot[slot] : 0;
		// Collected with an or, without leaving the loop, because every slot has to be copied even
		// after a difference was found.
		changed |= centres != out[slot] ? 1 : 0;
		out[slot] = centres;
	}
	return changed;
}
/** 1 when research @p number is one of the starting research entries (the parameter database's special names 1 to
 * 4): the game grants them at its start by the kind of game, and no player researches them. */
i32 IsStartingResearch(i32 number)
{
	// A negative number never enters the loop and answers 0.
	for (i32 n = 1; n <= 4 && number >= 0; ++n)
	{
		const char* name = ParameterDatabase.GetSpecialName(n);
		if (name && name[0] && FindEntryByName(name) == number)
		{
			return 1;
		}
	}
	return 0;
}

/** The key of the note beside the money: the pause while the game is paused, else why the money is 0 while the
 * local player has no research centre (research waits until one works); null for none. */
const char* ResearchNoteKey()
{
	if (IsGamePaused())
	{
		return "translateFullDialogInfoGamePaused";
	}
	const CPlayer* player = LocalPlayer();
	i32 centres = 0;
	for (i32 slot = 0; player && slot < 4; ++slot)
	{
		centres += player->workingPerSlot[slot];
	}
	return player && centres == 0 ? "translateResearchNoCentre" : nullptr;
}

bool SameRecord(const CResearchListEntry& a, const CResearchListEntry& b)
{
	// A field missing from this comparison would not cause a redraw when it changes, so a field
	// added to the record and shown in an entry belongs here too.
	return a.researchNumber == b.researchNumber && a.state == b.state && a.paid == b.paid &&
		   std::memcmp(a.paidPerSlot, b.paidPerSlot, sizeof(a.paidPerSlot)) == 0 && a.cost == b.cost &&
		   a.timeLeft == b.timeLeft && a.totalTime == b.totalTime && a.queuePosition == b.queuePosition;
}

const CResearchListEntry* FindIn(const std::vector<CResearchListEntry>& records, i32 research)
{
	for (const CResearchListEntry& record : records)
	{
		if (record.researchNumber == research)
		{
			return &record;
		}
	}
	return nullptr;
}

/** A text control of @p owner in look table @p table; answers it (the owner's list holds it). */
CStatic* AddText(CDialog* owner, const CRect& rect, i32 id, const char* text, i32 table)
{
	CStatic* control = new CStatic;
	const i32 made = control->Create(owner, rect, eStyleControl, id, text, GetLookTable(table), 0);
	// After a failed Create this may have been the last reference, so the pointer is returned only
	// when Create succeeded.
	control->Release();
	return made ? control : nullptr;
}

CButton* AddButton(CDialog* owner, const CRect& rect, i32 id, i32 table)
{
	CButton* button = new CButton;
	const i32 made = button->Create(owner, rect, eStyleControl, id, "", GetLookTable(table), 0);
	button->Release();
	return made ? button : nullptr;
}

} // namespace

i32 ResearchMoneySum()
{
	const CPlayer* player = LocalPlayer();
	if (!player)
	{
		return 0;
	}
	i32 sum = 0;
	for (i32 slot = 0; slot < CPlayer::eLevelSlots; ++slot)
	{
		const CLevelPlayer* levelPlayer = player->levelPlayers[slot];
		// Money counts only on levels with a working centre: with 500 and 300 on two levels and a
		// centre on the first alone, the sum is 500.
		if (player->workingPerSlot[slot] > 0 && levelPlayer)
		{
			sum += levelPlayer->money;
		}
	}
	return sum;
}

// ---- Pages ----

CResearchTab::~CResearchTab()
{
	ReleaseToolTips();
}

// The array holds one reference for each tip. A tip is switched off and removed before that
// reference goes; null places belong to entries without a tip.
void CResearchTab::ReleaseToolTips()
{
	for (CToolTip*& tip : toolTips)
	{
		if (tip)
		{
			(void)tip->Suppress(0);
			tip->Remove();
			tip->Release();
			tip = nullptr;
		}
	}
	toolTips.clear();
}

// Takes over the caller's reference to the new tip, either storing it for the slot or giving it
// back when the slot is negative. A null tip leaves the slot's old one in place.
void CResearchTab::ReplaceToolTip(i32 slot, CToolTip* tip)
{
	if (!tip)
	{
		return;
	}
	if (!active)
	{
		(void)tip->Suppress(0);
	}
	if (slot < 0)
	{
		tip->Remove();
		tip->Release();
		return;
	}
	if (slot >= static_cast<i32>(toolTips.size()))
	{
		// Slots skipped by the growth become null: slot 3 in an array of two makes it four long
		// with slot 2 empty.
		toolTips.resize(static_cast<std::size_t>(slot) + 1, nullptr);
	}
	if (CToolTip* old = toolTips[static_cast<std::size_t>(slot)])
	{
		(void)old->Suppress(0);
		old->Remove();
		old->Release();
	}
	toolTips[static_cast<std::size_t>(slot)] = tip;
}

void CResearchTab::SetActive(i32 on)
{
	// Recorded before anything else because tips built later, on a scroll or refresh, look at it
	// to decide whether they start switched off.
	active = on;
	if (!toolTipsOn)
	{
		return;
	}
	for (CToolTip* tip : toolTips)
	{
		if (tip)
		{
			(void)tip->Suppress(on);
		}
	}
}

// Works out how many rows fit above the scroll buttons. At scale 1, with a height of 600, buttons
// of 20 and entries of 50, the room is 569 and a step 57, which gives 9 rows. Too little room
// gives 0. Call it again after changing ResearchEntryMargin.
void CResearchTab::MeasureRows(const CRect& client)
{
	entryHeight = MeasureResearchEntryHeight(this);
	const i32 step = entryHeight + ScaledSize(7);
	const i32 room = client.Height() - ScaledSize(7) - ScaledSize(4) - LookHeight(44);
	rows = step > 0 && room > 0 ? room / step : 0;
}

i32 CResearchTab::Create(CTabControl* tabs, i32 index, i32 newKind)
{
	kind = newKind;
	// These options are copied, so a later change to them affects pages created afterwards but not
	// this one.
	toolTipsOn = ResearchDialogOptions.toolTips;
	scrollersOnlyIfNeeded = ResearchDialogOptions.scrollersOnlyIfNeeded;
	showNumbers = ResearchDialogOptions.showNumbers;
	spacing = ScaledSize(4);
	if (!tabs)
	{
		return 0;
	}
	CRect area;
	tabs->FillClientRect(area);
	if (!CreateChild(eStylePage, area, nullptr))
	{
		return 0;
	}
	const char* caption = Translate(TabCaptions[kind >= 0 && kind < 4 ? kind : 0]);
	// The old page is switched off before the insertion, while the tab control's current index
	// still refers to it.
	if (tabs->current >= 0 && tabs->current < tabs->Count())
	{
		if (CResearchTab* old = dynamic_cast<CResearchTab*>(tabs->pages[static_cast<std::size_t>(tabs->current)]))
		{
			old->SetActive(0);
		}
	}
	if (!tabs->InsertPage(index, this, caption))
	{
		return 0;
	}
	CRect client;
	FillClientRect(client);
	// Two columns with three gaps, left, between and right: a width of 621 and gaps of 7 give
	// entries of 300.
	entryWidth = (client.Width() - 3 * ScaledSize(7)) / 2;

	ResearchEntryMargin = ScaledSize(4);
	MeasureRows(client);
	// With fewer than four rows a narrower margin is tried. It stays only if it changes the number
	// of rows; otherwise the wider one comes back and the rows are measured again, so that
	// entryHeight agrees with the margin in use.
	if (rows < 4)
	{
		const i32 before = rows;
		ResearchEntryMargin = ScaledSize(3);
		MeasureRows(client);
		if (rows == before)
		{
			ResearchEntryMargin = ScaledSize(4);
			MeasureRows(client);
		}
	}

	const CLookTable* look44 = GetLookTable(44);
	const CLookEntry* entry44 = look44 ? look44->Find(0) : nullptr;
	const i32 h44 = LookHeight(44);
	const i32 buttonWidth = std::abs(LookWidth(44)) + 3 * (entry44 ? entry44->parts[0].Width() : 0);
	const i32 top = client.bottom - static_cast<i32>(static_cast<float>(spacing) * GuiScaleX) - h44;
	// The buttons stand side by side at the right, down before up: with the right edge at 800, a
	// width of 30 and a gap of 7, down covers 733 to 763 and up 763 to 793.
	const i32 downLeft = client.right - 2 * buttonWidth - ScaledSize(7);
	scrollDown = AddButton(this, {downLeft, top, downLeft + buttonWidth, top + h44}, eResearchScrollDownId, 43);
	scrollUp =
		AddButton(this, {client.right - ScaledSize(7) - buttonWidth, top, client.right - ScaledSize(7), top + h44},
				  eResearchScrollUpId, 44);
	SetScrollButton(scrollUp, 0);
	SetScrollButton(scrollDown, 0);
	firstShown = 0;
	// Forced, because for a page without projects the sizes would already agree and the layout,
	// which sets lastShown, would be skipped.
	RefreshList(1);
	return 1;
}

// Depending on scrollersOnlyIfNeeded, a button that has nothing to scroll to is either hidden or
// only disabled. A button that could not be created is ignored.
void CResearchTab::SetScrollButton(CButton* button, i32 on)
{
	if (!button)
	{
		return;
	}
	if (scrollersOnlyIfNeeded)
	{
		(void)button->Show(on ? 5 : 0);
	}
	else
	{
		(void)button->Enable(on ? 1 : 0);
	}
}

const CResearchListEntry* CResearchTab::FindRecord(i32 research) const
{
	return FindIn(records, research);
}

// Brings the page up to date with the least work. A forced call or a changed number of projects
// lays everything out again; changed progress updates the entries concerned; the same number with
// different projects rebuilds just the places that differ.
void CResearchTab::RefreshList(i32 force)
{
	std::vector<i32> newList;
	std::vector<CResearchListEntry> newRecords;
	// Without a player both lists stay empty, which clears the page.
	if (const CPlayer* player = LocalPlayer())
	{
		const CSortedIdArray& available = player->technology.availableResearch;
		for (i32 i = 0; i < available.count; ++i)
		{
			const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(available[i]);
			// The starting research of another kind of game (a network game's in a skirmish) is no project.
			if (entry && entry->tab == kind && !IsStartingResearch(available[i]))
			{
				newList.push_back(available[i]);
			}
		}
		for (i32 i = 0; i < player->researchList.count; ++i)
		{
			const CResearchListEntry& record = player->researchList[i];
			const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(record.researchNumber);
			if (entry && entry->tab == kind)
			{
				newRecords.push_back(record);
			}
		}
	}
	i32 progressChanged = 0;
	if (!force)
	{
		// The size is compared first, which keeps the index into newRecords in range below.
		// Records are compared by position, so a new order counts as a change as well.
		progressChanged = newRecords.size() != records.size() ? 1 : 0;
		for (std::size_t i = 0; !progressChanged && i < records.size(); ++i)
		{
			progressChanged = SameRecord(records[i], newRecords[i]) ? 0 : 1;
		}
	}
	if (force || newList.size() != researchList.size())
	{
		researchList = newList;
		records = newRecords;
		LayoutEntries(firstShown);
		UpdateScrollButtons();
	}
	else if (progressChanged)
	{
		UpdateEntries(newList, newRecords, 1);
	}
	else if (newList != researchList)
	{
		// The records were found equal here, so the 0 leaves the stored ones as they are.
		UpdateEntries(newList, newRecords, 0);
	}
}

CRect CResearchTab::EntryRect(i32 slot) const
{
	CRect client = const_cast<CResearchTab*>(this)->GetClientRect();
	const i32 gap = ScaledSize(7);
	// Slots run left to right, then down. Slot 3 is column 1 of row 1: with a gap of 7 and entries
	// of 300 by 50 it starts at 314, 64 in a client area that begins at 0.
	const i32 left = client.left + gap + (entryWidth + gap) * (slot % 2);
	const i32 top = client.top + gap + (entryHeight + gap) * (slot / 2);
	return {left, top, left + entryWidth, top + entryHeight};
}

void CResearchTab::LayoutEntries(i32 first)
{
	const i32 count = Count();
	// A list that fits on the page starts at 0 whatever was asked for; otherwise a negative start
	// is raised to 0. With 4 rows, 8 projects fit and 9 do not.
	firstShown = 2 * rows < count ? std::max(first, 0) : 0;
	// The controls have to leave the page before the entry objects that know them are destroyed.
	for (const std::unique_ptr<CResearchListItem>& entry : entries)
	{
		entry->RemoveControls(this);
	}
	entries.clear();
	ReleaseToolTips();
	i32 i = firstShown;
	for (i32 e = 0; i < count && e < 2 * rows; ++i, ++e)
	{
		const i32 research = researchList[static_cast<std::size_t>(i)];
		auto entry = std::make_unique<CResearchListItem>();
		// The slot, not the project's index, is passed on for the control ids; HandleMessage adds
		// firstShown to get back to the project.
		CToolTip* tip = entry->Build(this, EntryRect(e), toolTipsOn, showNumbers, e, research, FindRecord(research));
		entries.push_back(std::move(entry));
		if (toolTipsOn)
		{
			if (tip && !active)
			{
				(void)tip->Suppress(0);
			}
			// A null tip is stored as well, so that the position in toolTips stays equal to the
			// slot.
			toolTips.push_back(tip);
		}
	}
	// For an empty list this is -1, one below firstShown, so loops over the shown slots do not
	// run.
	lastShown = i - 1;
}

// Changes entries in place, keeping the scroll position. RefreshList calls it only when both lists
// have the same length, so each project keeps or swaps its own place.
void CResearchTab::UpdateEntries(const std::vector<i32>& list, const std::vector<CResearchListEntry>& newRecords,
								 i32 progressChanged)
{
	for (i32 i = 0; i < Count() && i < static_cast<i32>(list.size()); ++i)
	{
		const i32 research = list[static_cast<std::size_t>(i)];
		const bool shown = i >= firstShown && i <= lastShown;
		const i32 slot = i - firstShown;
		if (researchList[static_cast<std::size_t>(i)] == research)
		{
			const CResearchListEntry* record = FindIn(newRecords, research);
			// The old records are still stored at this point. That way a project whose record has
			// just gone, with nothing in the new ones, is redrawn too.
			if (progressChanged && (record || FindRecord(research)) && shown)
			{
				CResearchListItem& entry = *entries[static_cast<std::size_t>(slot)];
				ReplaceToolTip(slot, entry.Update(this, toolTipsOn, showNumbers, research, record));
			}
			continue;
		}
		// Done for places out of view as well, since scrolling builds its entries from this list.
		researchList[static_cast<std::size_t>(i)] = research;
		if (shown)
		{
			CResearchListItem& entry = *entries[static_cast<std::size_t>(slot)];
			entry.RemoveControls(this);
			CToolTip* tip = entry.Build(this, EntryRect(slot), toolTipsOn, showNumbers, slot, research,
										FindIn(newRecords, research));
			ReplaceToolTip(slot, tip);
		}
	}
	if (progressChanged)
	{
		// Replaced only after the loop, which needs the old records for its comparison.
		records = newRecords;
	}
}

void CResearchTab::UpdateScrollButtons()
{
	const i32 count = Count();
	if (2 * rows < count)
	{
		SetScrollButton(scrollUp, firstShown >= 1 ? 1 : 0);
		// Down is on while a project lies below the last shown one, up while one lies above the
		// first.
		SetScrollButton(scrollDown, lastShown < count - 1 ? 1 : 0);
	}
	else
	{
		SetScrollButton(scrollUp, 0);
		SetScrollButton(scrollDown, 0);
	}
}

void CResearchTab::ScrollUp(i32 byPage)
{
	if (firstShown > 0)
	{
		// A single step is one row, that is two projects. A page step stops at 0; with 4 rows it
		// goes from 6 to 0.
		LayoutEntries(byPage ? std::max(firstShown - 2 * rows, 0) : firstShown - 2);
	}
	UpdateScrollButtons();
}

void CResearchTab::ScrollDown(i32 byPage)
{
	const i32 count = Count();
	if (lastShown < count - 1)
	{
		// Rounded up to whole rows, so that the last page starts at the left column. With 21
		// projects and 4 rows, even is 22: page steps go from 0 to 8 and then to 14, which shows
		// 14 to 20.
		const i32 even = (count + 1) & ~1;
		i32 first = firstShown + 2;
		if (byPage)
		{
			first = firstShown + 4 * rows < even ? firstShown + 2 * rows : std::max(even - 2 * rows, 0);
		}
		LayoutEntries(first);
	}
	UpdateScrollButtons();
}

void CResearchTab::StartResearch(i32 index)
{
	// The index counts in the whole list, not in the shown slots; one out of range does nothing.
	if (GameController && index >= 0 && index < Count())
	{
		GameController->StartResearch(researchList[static_cast<std::size_t>(index)]);
	}
}

void CResearchTab::CancelResearch(i32 index)
{
	if (GameController && index >= 0 && index < Count())
	{
		GameController->CancelResearch(researchList[static_cast<std::size_t>(index)]);
	}
}

void CResearchTab::ToggleResearchPause(i32 index)
{
	if (GameController && index >= 0 && index < Count())
	{
		GameController->ToggleResearchPause(researchList[static_cast<std::size_t>(index)]);
	}
}

// Answers 1 when the page used the message, and 0 to let the dialog's callback pass it on to the
// default handling.
i32 CResearchTab::HandleMessage(u32 type, i32 id, u32 parameter)
{
	// The number of the last shown slot, not a count: -1 when nothing is shown.
	const i32 shown = lastShown - firstShown;
	if (type == DialogButton)
	{
		if (id == eResearchScrollUpId)
		{
			ScrollUp(ShiftHeld());
			return 1;
		}
		if (id == eResearchScrollDownId)
		{
			ScrollDown(ShiftHeld());
			return 1;
		}
		const i32 k = id - eResearchPictureId;
		if (k >= 0 && k <= shown)
		{
			const i32 i = firstShown + k;
			// The picture's button starts a project that has no record yet, and pauses or resumes
			// one that has. With firstShown 4, slot 2 means project 6.
			if (i < Count() && !FindRecord(researchList[static_cast<std::size_t>(i)]))
			{
				StartResearch(i);
			}
			else
			{
				ToggleResearchPause(i);
			}
			return 1;
		}
		return 0;
	}
	if (type != eMessageRightUp)
	{
		return 0;
	}
	// A release that ends a drag must not also cancel a project or change the tab.
	if (drag.EndDrag())
	{
		return 0;
	}
	// Each half is read as a signed 16-bit value, so 0xFFFF is -1 and not 65535.
	const i32 x = static_cast<i16>(parameter & 0xFFFF);
	const i32 y = static_cast<i16>(parameter >> 16);
	for (i32 k = 0; k <= shown; ++k)
	{
		CControl* picture = GetControl(eResearchPictureId + k);
		if (picture && picture->rect.Contains(x, y))
		{
			const i32 i = firstShown + k;
			// Only a project with a record can be cancelled, but a right click on any shown
			// picture is used up and does not change the tab.
			if (i < Count() && FindRecord(researchList[static_cast<std::size_t>(i)]))
			{
				CancelResearch(i);
			}
			return 1;
		}
	}
	CTabControl* tabs = dynamic_cast<CTabControl*>(parent);
	if (ResearchDialogOptions.rightClickNextTab && tabs && tabs->Count() > 0)
	{
		// Wraps round: after the last tab comes the first.
		const i32 next = tabs->current + 1 < tabs->Count() ? tabs->current + 1 : 0;
		if (tabs->current >= 0 && next != tabs->current)
		{
			// Tool tips change over before SetCurSel, while the current index still names the page
			// being left.
			if (CResearchTab* now = dynamic_cast<CResearchTab*>(tabs->pages[static_cast<std::size_t>(tabs->current)]))
			{
				now->SetActive(0);
			}
			if (CResearchTab* then = dynamic_cast<CResearchTab*>(tabs->pages[static_cast<std::size_t>(next)]))
			{
				then->SetActive(1);
			}
		}
		(void)tabs->SetCurSel(next);
	}
	return 0;
}

i32 CResearchTab::OnMouseMove(i32 x, i32 y, u32 keys)
{
	// Results other than a drag step go straight back to the dialog, where 0 lets its own mouse
	// handling run.
	const i32 step = drag.Move(x, y, keys, ScaledSize(5));
	if (step != CDragScroll::eDrag)
	{
		return step;
	}
	// The list moves one row for each half entry height of travel, 25 pixels for entries of 50.
	// The last position is not updated on shorter moves, so slow dragging adds up.
	if (std::abs(y - drag.lastY) < entryHeight / 2)
	{
		return 1;
	}
	// The list follows the pointer: dragging upwards brings later projects into view.
	if (y < drag.lastY)
	{
		ScrollDown(0);
	}
	else
	{
		ScrollUp(0);
	}
	drag.lastX = x;
	drag.lastY = y;
	return 1;
}

// ---- The dialog ----

CResearchTab* CResearchDialog::Page(i32 index)
{
	if (!tabs || index < 0 || index >= tabs->Count())
	{
		return nullptr;
	}
	return dynamic_cast<CResearchTab*>(tabs->pages[static_cast<std::size_t>(index)]);
}

CResearchTab* CResearchDialog::CurrentPage()
{
	return tabs ? Page(tabs->current) : nullptr;
}

i32 CResearchDialog::OnMouseMove(i32 x, i32 y, u32 keys)
{
	CResearchTab* page = CurrentPage();
	if (!page || !page->OnMouseMove(x, y, keys))
	{
		(void)CDialog::OnMouseMove(x, y, keys);
	}
	return 1;
}

void CResearchDialog::UpdatePausedText()
{
	const char* note = ResearchNoteKey();
	// The text is emptied when there is nothing to say, so the control can stay in place.
	SetControlText(eResearchPausedId, note ? Translate(note) : "");
}

void CResearchDialog::CloseAndRemember()
{
	// Read before the dialog closes; without tabs the first one is remembered.
	LastResearchTab = tabs && tabs->current >= 0 ? tabs->current : 0;
	(void)Close(-1);
}

i32 CResearchDialog::Open()
{
	// The dialog pauses only a game that is not a running network game and not paused already, and
	// only if the setting asks for it. The flag makes sure that closing lifts no pause other than
	// its own.
	pausedByDialog = !(NetworkFlags & eNetworkGameRunning) && !IsGamePaused() && GetPauseInResearchDialog() ? 1 : 0;
	if (pausedByDialog)
	{
		(void)PauseGame(1);
	}
	const i32 inset = std::abs(LookWidth(0)) / 2;
	const CRect area = {inset, inset, Interface.screenWidth - inset, Interface.screenHeight - inset};
	FullScreenDialogOpen = 1;
	SetGameScreenToolTips(0);
	if (!Create(0x10000001, area, nullptr) || Run(ResearchDialogProc, 0, 1, 1) != 1)
	{
		// Without a window there is nothing to close later: the full-screen state and the pause end here.
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		if (pausedByDialog)
		{
			pausedByDialog = 0;
			(void)PauseGame(0);
		}
		return 0;
	}

	const CRect client = GetClientRect();
	const i32 w45 = LookWidth(45);
	const i32 h45 = LookHeight(45);
	(void)AddButton(this, {client.right - w45, client.top, client.right, client.top + h45}, eResearchCloseId, 45);
	const char* title = Translate("translateResearchesDialogTitle");
	const i32 titleLeft = client.left + ScaledSize(10);
	const i32 titleTop = client.top + ScaledSize(4);
	(void)AddText(this, {titleLeft, titleTop, titleLeft + LookTextWidth(61, title), titleTop + LookTextHeight(61)},
				  eResearchTitleId, title, 61);
	const i32 top = client.top + ScaledSize(4);
	const i32 bottom = top + LookTextHeight(2);
	const i32 moneyRight = client.right - w45 - ScaledSize(4);
	// Wide enough for nine digits, so the field can keep its place while the sum changes.
	const i32 moneyLeft = moneyRight - LookTextWidth(2, "987654321");
	(void)TakeResearchCentres(centresSeen);
	// What is shown now is also what Refresh compares with later, so the first refresh finds a
	// difference only if the game has moved on.
	moneyShown = ResearchMoneySum();
	CCountedString money;
	(void)FormatString(money, "%d", moneyShown);
	moneyText = AddText(this, {moneyLeft, top, moneyRight, bottom}, eResearchMoneyId, money.Text(), 2);
	const char* label = Translate("translateResearchCenterMoney");
	// The heading is laid out from right to left: money, its label, then the note, each ending at
	// or before the left edge of the one placed earlier.
	const i32 labelLeft = moneyLeft - LookTextWidth(2, label);
	(void)AddText(this, {labelLeft, top, moneyLeft, bottom}, eResearchTitleId, label, 2);
	// The note is as wide as the wider of its two texts.
	const i32 noteWidth = std::max(LookTextWidth(2, Translate("translateFullDialogInfoGamePaused")),
								   LookTextWidth(2, Translate("translateResearchNoCentre")));
	const i32 pausedRight = labelLeft - ScaledSize(20);
	const char* note = ResearchNoteKey();
	(void)AddText(this, {pausedRight - noteWidth, top, pausedRight, bottom}, eResearchPausedId,
				  note ? Translate(note) : "", 2);
	CTabControl* tabControl = new CTabControl;
	if (tabControl->Create(eStyleControl, {client.left, bottom + ScaledSize(4), client.right, client.bottom}, this,
						   eResearchTabsId, nullptr))
	{
		tabs = tabControl;
	}
	tabControl->Release();
	for (i32 kind = 0; kind < 4 && tabs; ++kind)
	{
		// The loop number serves as both position and kind of the page.
		CResearchTab* page = new CResearchTab;
		(void)page->Create(tabs, kind, kind);
		page->Release();
	}
	if (tabs)
	{
		// The remembered tab may be missing if a page could not be created.
		if (LastResearchTab < 0 || LastResearchTab >= tabs->Count())
		{
			LastResearchTab = 0;
		}
		// The page that is current after the insertions is switched off before the remembered one
		// is switched on. When they are the same page, this order leaves it active.
		if (CResearchTab* page = CurrentPage())
		{
			page->SetActive(0);
		}
		if (CResearchTab* page = Page(LastResearchTab))
		{
			page->SetActive(1);
		}
		(void)tabs->SetCurSel(LastResearchTab);
	}
	return 1;
}

void CResearchDialog::Refresh()
{
	// A change in the centres forces a rebuild, because the lists and records alone might show no
	// difference.
	if (TakeResearchCentres(centresSeen))
	{
		RebuildPages();
		UpdatePausedText();
	}
	const i32 money = ResearchMoneySum();
	if (money != moneyShown)
	{
		moneyShown = money;
		CCountedString text;
		(void)FormatString(text, "%d", money);
		if (moneyText)
		{
			moneyText->SetText(text.Text());
		}
	}
	// Pages in the background are refreshed too, so a tab switch finds them up to date.
	for (i32 i = 0; tabs && i < tabs->Count(); ++i)
	{
		if (CResearchTab* page = Page(i))
		{
			page->RefreshList(0);
		}
	}
}

void CResearchDialog::RebuildPages()
{
	for (i32 i = 0; tabs && i < tabs->Count(); ++i)
	{
		if (CResearchTab* page = Page(i))
		{
			page->RefreshList(1);
		}
	}
}

// While a network game is paused, the close button, Escape and tab switches still work; other
// buttons, keys and messages without a case of their own are swallowed.
i32 ResearchDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CResearchDialog* research = dynamic_cast<CResearchDialog*>(dialog);
	if (!research)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	CResearchTab* page = research->CurrentPage();
	switch (type)
	{
	case DialogButton:
		// Tested before the network pause, so that the player can leave the dialog during one.
		if (id == eResearchCloseId)
		{
			research->CloseAndRemember();
			return 1;
		}
		if (IsNetworkGamePaused())
		{
			return 1;
		}
		return page && page->HandleMessage(type, id, parameter) ? 1 : DefaultDialogProc(dialog, type, id, parameter);
	case DialogInit:
		return 1;
	case DialogClosed:
		// The flag is cleared before the pause is lifted, and a pause that the dialog did not
		// start is left alone.
		if (research->pausedByDialog)
		{
			research->pausedByDialog = 0;
			(void)PauseGame(0);
		}
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		return 1;
	case eMessageKey:
	{
		const i32 key = static_cast<i32>(parameter & 0xFF);
		if (key == eKeyEscape)
		{
			research->CloseAndRemember();
			return 1;
		}
		if (IsNetworkGamePaused())
		{
			return 1;
		}
		i32 pauseActed = 0;
		// The controller's shortcuts come first; a key it takes does not scroll the page. The note
		// is renewed when the key changed the pause.
		if (GameController && GameController->HandleDialogShortcut(key, pauseActed))
		{
			if (pauseActed)
			{
				research->UpdatePausedText();
			}
		}
		else if (page && IsShortcutKey(FindShortcutRecord(eShortcutScrollPrev), key))
		{
			page->ScrollUp(0);
		}
		else if (page && IsShortcutKey(FindShortcutRecord(eShortcutScrollNext), key))
		{
			page->ScrollDown(0);
		}
		else
		{
			(void)DefaultDialogProc(dialog, type, id, parameter);
		}
		return 1;
	}
	case TabSwitchQuery:
	{
		const i32 next = static_cast<i32>(parameter);
		// Choosing the current tab again changes nothing. Otherwise page is still the one being
		// left, since the query comes before the switch.
		if (research->tabs && next != research->tabs->current)
		{
			if (page)
			{
				page->SetActive(0);
			}
			if (CResearchTab* nextPage = research->Page(next))
			{
				nextPage->SetActive(1);
			}
		}
		return 1;
	}
	default:
		if (IsNetworkGamePaused())
		{
			return 1;
		}
		return page && page->HandleMessage(type, id, parameter) ? 1 : DefaultDialogProc(dialog, type, id, parameter);
	}
}
