/*
 * Shows a mission's briefing texts and goals on two tab pages and keeps them current while the
 * dialog is open. The flag word, the page index and the goal count are globals, so they outlast a
 * single dialog object and link the entry points to the dialog procedure. DialogInit builds both
 * pages and may pause the game. A call that finds the dialog open only raises a flag, which the
 * next timer or button message turns into a new counter and added goals. The two text splitters
 * get their width measure as a parameter and return offsets into the caller's text, which must
 * outlive the pieces.
 */
#include "dialogs/BriefingDialog.h"

#include "base/GameClock.h"
#include "base/TranslationTable.h"
#include "dialogs/DialogMetrics.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "scriptapi/MissionScript.h"

#include <cstring>
#include <string>

u32 BriefingDialogFlags = 0;
i32 BriefingCurrentPage = -1;
i32 BriefingGoalsShown = 0;

namespace
{
constexpr u32 eStylePage = 0x10000001;
constexpr u32 eStyleControl = 0x90000000;
constexpr u32 eStyleList = 0x90004C45;
constexpr i32 eKeyEnter = 28;
constexpr i32 eKeyEscape = 1;

/** The last end e after @p start (at least start + 1) whose piece is narrower than @p width. */
i32 HardBreak(const char* text, i32 start, i32 end, i32 width, const TextWidthFn& measure)
{
	// Starting one past the start yields at least one character even when that character alone is
	// too wide; the splitting loops rely on this to advance.
	i32 e = start + 1;
	while (e < end && measure(text + start, e + 1 - start) < width)
	{
		++e;
	}
	return e;
}

/** The width measure of look table 2's font; 0 without one. */
TextWidthFn FontMeasure()
{
	const CFont* font = LookTableFont(GetLookTable(2));
	// Without a font every width is 0: WrapBriefingText then keeps each paragraph on one line, and
	// SplitGoalText gives no lines at all.
	return [font](const char* text, i32 length) -> i32
	{ return font ? MeasureLine(text, length, 0, *font, nullptr).width : 0; };
}

CTabControl* Tabs(CDialog* dialog)
{
	return dynamic_cast<CTabControl*>(dialog->GetControl(eBriefingTabsId));
}

CChildDialog* TabPage(CDialog* dialog, i32 index)
{
	CTabControl* tabs = Tabs(dialog);
	// Null while the page has not been inserted yet, so callers test the result. Only the upper
	// bound is checked: the index must not be negative.
	return tabs && index < tabs->Count() ? tabs->pages[static_cast<std::size_t>(index)] : nullptr;
}

i32 BriefingCount()
{
	const CMissionScript* mission = BriefingMission();
	return mission ? static_cast<i32>(mission->briefings.size()) : 0;
}

void SetCounterText(CDialog* dialog)
{
	CChildDialog* page = TabPage(dialog, 0);
	if (!page)
	{
		return;
	}
	// The page index counts from 0 and the display from 1. With no briefings the index is -1 and
	// the counter reads 0/0.
	CCountedString counter;
	(void)FormatString(counter, "%d/%d", BriefingCurrentPage + 1, BriefingCount());
	page->SetControlText(eBriefingCounterId, counter.Text());
}

void ShowBriefingText(CDialog* dialog, const CCountedString& text)
{
	CChildDialog* page = TabPage(dialog, 0);
	CListBox* list = page ? dynamic_cast<CListBox*>(page->GetControl(eBriefingListId)) : nullptr;
	if (!list)
	{
		return;
	}
	list->ResetContent();
	const i32 usable = list->rect.Width() - 2 * LookWidth(10);
	const char* chars = text.Text();
	for (const CTextPiece& piece : WrapBriefingText(chars, usable, FontMeasure()))
	{
		// A piece is only an offset and a length inside the whole text, so it is copied to get the
		// terminating null that InsertItem's argument needs.
		const std::string line(chars + piece.start, static_cast<std::size_t>(piece.length));
		(void)list->InsertItem(list->Count(), line.c_str(), 0);
	}
}

void ShowCurrentPage(CDialog* dialog)
{
	const CMissionScript* mission = BriefingMission();
	if (mission && BriefingCurrentPage >= 0 && BriefingCurrentPage < static_cast<i32>(mission->briefings.size()))
	{
		ShowBriefingText(dialog, mission->briefings[static_cast<std::size_t>(BriefingCurrentPage)]);
	}
}

/** Lays out one goal on @p page from @p top; answers the top below its lines. */
i32 AddGoal(CChildDialog* page, const SMissionGoal& goal, const CRect& area, i32 top)
{
	const i32 o = LookWidth(60);
	CStatic* marker = new CStatic;
	if (marker->Create(page, {area.left + o, top, area.left + 2 * o, top + o}, eStyleControl, 0, "", GetLookTable(60),
					   0))
	{
		if (goal.state == 1 || goal.state == 2)
		{
			marker->SetStateBits(goal.state == 1 ? 0x100 : 0x200, 1);
			marker->Update();
		}
	}
	// Gives back the reference that new gave this function, whether or not Create succeeded; the
	// other controls and pages here follow the same pattern.
	marker->Release();
	// With o = 20 and an area from 0 to 400, the marker spans 20 to 40 and the text 50 to 380, so
	// it wraps at 330.
	CRect line = {area.left + 2 * o + o / 2, top, area.right - o, top + o};
	const char* text = goal.text.Text();
	for (const CTextPiece& piece : SplitGoalText(text, line.Width(), FontMeasure()))
	{
		const std::string part(text + piece.start, static_cast<std::size_t>(piece.length));
		CStatic* control = new CStatic;
		(void)control->Create(page, line, eStyleControl, 65535, part.c_str(), nullptr, 0);
		control->Release();
		line.top += o;
		line.bottom += o;
	}
	// An empty goal still takes the marker's line.
	return line.top > top ? line.top : top + o;
}

/** The top below the lines that @p goal takes from @p top, without making them. */
i32 AddGoalHeight(const SMissionGoal& goal, const CRect& area, i32 top)
{
	const i32 o = LookWidth(60);
	// Must stay equal to the width of the text column in AddGoal. If the two differ, the line
	// counts differ too, and goals added later overlap earlier ones or leave gaps.
	const i32 width = (area.right - o) - (area.left + 2 * o + o / 2);
	const i32 lines = static_cast<i32>(SplitGoalText(goal.text.Text(), width, FontMeasure()).size());
	return top + (lines > 0 ? lines : 1) * o;
}

/** Adds the enabled goals after the first @p BriefingGoalsShown to the Goals page. */
void LayOutGoals(CDialog* dialog)
{
	CChildDialog* page = TabPage(dialog, 1);
	CTabControl* tabs = Tabs(dialog);
	const CMissionScript* mission = BriefingMission();
	if (!page || !tabs || !mission)
	{
		return;
	}
	CRect area;
	tabs->FillClientRect(area);
	const i32 o = LookWidth(60);
	i32 top = area.top + o;
	i32 seen = 0;
	// Goals already on the page are measured again, not made again, so new ones land directly
	// below them. With two shown and a third just enabled, the first two only move the top down
	// and the third gets controls. The count covers enabled goals only, in script order.
	for (const SMissionGoal& goal : mission->goals)
	{
		if (!goal.enabled)
		{
			continue;
		}
		if (seen < BriefingGoalsShown)
		{
			// Already on the page: only the place below it counts.
			top = AddGoalHeight(goal, area, top);
		}
		else
		{
			top = AddGoal(page, goal, area, top);
		}
		++seen;
	}
	BriefingGoalsShown = seen;
}

void RefreshCheck(CDialog* dialog)
{
	if (BriefingDialogFlags & eBriefingRefresh)
	{
		// A refresh leaves the shown text and page alone: a reader on page 2 of 2 sees the counter
		// change to 2/3 and can then go on with the next button.
		BriefingDialogFlags &= ~eBriefingRefresh;
		SetCounterText(dialog);
		LayOutGoals(dialog);
	}
}

void BuildBriefingDialog(CDialog* dialog, i32 tab)
{
	CTabControl* tabs = Tabs(dialog);
	if (!tabs)
	{
		return;
	}
	CRect area;
	tabs->FillClientRect(area);
	const i32 d = LookWidth(53);
	CChildDialog* briefings = new CChildDialog;
	// Page 0 must be the briefings and page 1 the goals, because TabPage finds them by these
	// indexes.
	const i32 inserted = briefings->CreateChild(eStylePage, area, nullptr) &&
						 tabs->InsertPage(0, briefings, Translate("translateDialogBriefings"));
	briefings->Release();
	if (!inserted)
	{
		return;
	}
	CListBox* list = new CListBox;
	(void)list->Create(eStyleList, {area.left, area.top, area.right, area.bottom - 2 * d}, briefings, eBriefingListId,
					   nullptr);
	list->Release();
	// The bottom strip is 2d high and its controls start d/2 into it, which leaves another d/2
	// free below them.
	const i32 top = area.bottom - 2 * d + d / 2;
	CStatic* counter = new CStatic;
	(void)counter->Create(briefings, {area.left + d, top, area.left + 3 * d, top + d}, eStyleControl,
						  eBriefingCounterId, "", nullptr, 0);
	counter->Release();
	CButton* previous = new CButton;
	(void)previous->Create(briefings, {area.left + 4 * d, top, area.left + 5 * d, top + d}, eStyleControl,
						   eBriefingPreviousId, "", GetLookTable(55), 0);
	previous->Release();
	const i32 nextLeft = area.left + 5 * d + d / 2;
	CButton* next = new CButton;
	(void)next->Create(briefings, {nextLeft, top, nextLeft + d, top + d}, eStyleControl, eBriefingNextId, "",
					   GetLookTable(53), 0);
	next->Release();

	const i32 count = BriefingCount();
	// An index of -1, as ShowBriefingDialog sets it, becomes the newest page: with three briefings
	// it is 2. With none it stays -1 and ShowCurrentPage adds no text.
	if (BriefingCurrentPage < 0 || BriefingCurrentPage >= count)
	{
		BriefingCurrentPage = count - 1;
	}
	SetCounterText(dialog);
	ShowCurrentPage(dialog);

	CChildDialog* goals = new CChildDialog;
	const i32 goalsInserted =
		goals->CreateChild(eStylePage, area, nullptr) && tabs->InsertPage(1, goals, Translate("translateDialogGoals"));
	goals->Release();
	if (!goalsInserted)
	{
		return;
	}
	// The Goals page is new and empty, so the count left from an earlier dialog must go; otherwise
	// LayOutGoals would skip those goals as already shown.
	BriefingGoalsShown = 0;
	LayOutGoals(dialog);
	(void)tabs->SetCurSel(tab ? 1 : 0);
}

void CloseBriefing(CDialog* dialog)
{
	(void)dialog->Close(-1);
	// Cleared here as well as on DialogClosed, so the flag is down when this returns and a
	// following ShowBriefingDialog opens a new dialog instead of marking this one.
	BriefingDialogFlags &= ~eBriefingOpen;
}

} // namespace

i32 ShowBriefingDialog(i32 tab)
{
	// This test comes before the full-screen one, so an open dialog is only marked and its tab and
	// page stay as they are.
	if (BriefingDialogFlags & eBriefingOpen)
	{
		BriefingDialogFlags |= eBriefingRefresh;
		return 1;
	}
	if (FullScreenDialogOpen)
	{
		// The next mission's briefing does not open over the last one's statistics: it waits for their close.
		BriefingDialogFlags |= eBriefingWaiting;
		return 1;
	}
	BriefingDialogFlags &= ~eBriefingWaiting;
	BriefingCurrentPage = -1;
	CDialog* dialog = new CDialog;
	// The tab travels as the parameter of Run and arrives in DialogInit. The result is 1 even if
	// the resource cannot be built.
	if (dialog->CreateFromResource(eBriefingResource, nullptr))
	{
		(void)dialog->Run(BriefingDialogProc, static_cast<u32>(tab), 1, 0);
	}
	// The window manager holds the dialog while it is open.
	dialog->Release();
	return 1;
}

void ShowWaitingBriefing()
{
	// The wait flag does not record a tab, so a postponed dialog opens on the briefings, at the
	// newest page.
	if ((BriefingDialogFlags & eBriefingWaiting) && !FullScreenDialogOpen)
	{
		(void)ShowBriefingDialog(0);
	}
}

void PutBriefingAside()
{
	if (!(BriefingDialogFlags & eBriefingOpen))
	{
		return;
	}
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		CDialog* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
		// The dialog is a plain CDialog without a class of its own, so its callback identifies it
		// among the top-level windows.
		if (dialog && dialog->callback == BriefingDialogProc && dialog->IsOpen())
		{
			CloseBriefing(dialog);
			BriefingDialogFlags |= eBriefingWaiting;
			// Leaves the loop at once, since closing a dialog can change the window list being
			// walked.
			return;
		}
	}
}

i32 BriefingDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		BuildBriefingDialog(dialog, static_cast<i32>(parameter));
		BriefingDialogFlags |= eBriefingOpen;
		// Everything was just built from the current script, so an older refresh request has
		// nothing left to add.
		BriefingDialogFlags &= ~eBriefingRefresh;
		if (!IsGamePaused())
		{
			(void)PauseGame(1);
			// Only a game this dialog really paused is resumed by it (a network game does not pause).
			if (IsGamePaused())
			{
				BriefingDialogFlags |= eBriefingPaused;
			}
		}
		break;
	case DialogClosed:
		BriefingDialogFlags &= ~eBriefingOpen;
		if (BriefingDialogFlags & eBriefingPaused)
		{
			BriefingDialogFlags &= ~eBriefingPaused;
			// A game resumed meanwhile (the pause key) stays running.
			if (IsGamePaused())
			{
				(void)PauseGame(0);
			}
		}
		break;
	case DialogButton:
		if (id == 1)
		{
			CloseBriefing(dialog);
			break;
		}
		if (id == eBriefingNextId || id == eBriefingPreviousId)
		{
			if (id == eBriefingNextId && BriefingCurrentPage < BriefingCount() - 1)
			{
				++BriefingCurrentPage;
				SetCounterText(dialog);
			}
			else if (id == eBriefingPreviousId && BriefingCurrentPage >= 1)
			{
				--BriefingCurrentPage;
				SetCounterText(dialog);
			}
			// Runs even at the first or last page, where the index did not move; the same text is
			// then listed again.
			ShowCurrentPage(dialog);
		}
		RefreshCheck(dialog);
		break;
	case DialogKeyDown:
		// The key code is in the low byte of the parameter.
		if ((parameter & 0xFF) == eKeyEnter || (parameter & 0xFF) == eKeyEscape)
		{
			CloseBriefing(dialog);
		}
		break;
	case DialogTimer:
		RefreshCheck(dialog);
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

std::vector<CTextPiece> WrapBriefingText(const char* text, i32 width, const TextWidthFn& measure)
{
	std::vector<CTextPiece> lines;
	if (!text)
	{
		return lines;
	}
	const i32 total = static_cast<i32>(std::strlen(text));
	i32 p = 0;
	while (p < total)
	{
		i32 q = p;
		while (q < total && text[q] != '\n')
		{
			++q;
		}
		i32 end = q;
		// Drops the carriage return of a CR LF pair, so it is neither measured nor shown.
		if (end > p && text[end - 1] == '\r')
		{
			--end;
		}
		const i32 n = end - p;
		const i32 full = n > 0 ? measure(text + p, n) : 0;
		if (n == 0)
		{
			lines.push_back({p, 0});
		}
		else if (full < width || width <= 0)
		{
			lines.push_back({p, n});
		}
		else
		{
			// First guess at the characters per line, from the average character width: 100
			// characters measuring 500 in a width of 200 give 40. The product is formed in 64 bits
			// so that a long text cannot overflow it.
			const i32 k = static_cast<i32>(static_cast<i64>(n) * width / full);
			i32 u = p;
			while (u < end)
			{
				i32 b = u + (k > 0 ? k : 1);
				if (b >= end)
				{
					b = end;
				}
				else
				{
					// The guess is moved forward to the next blank, then the loop below takes off
					// one word at a time until the line is narrower than the list.
					while (b < end && text[b] != ' ')
					{
						++b;
					}
				}
				while (b > u && measure(text + u, b - u) >= width)
				{
					i32 back = b - 1;
					while (back > u && text[back] != ' ')
					{
						--back;
					}
					if (back <= u)
					{
						// One word wider than the list: cut it where the list ends.
						b = HardBreak(text, u, b, width, measure);
						break;
					}
					b = back;
				}
				lines.push_back({u, b - u});
				u = b;
				// The blank at the break belongs to neither line. Just one is dropped, so further
				// blanks open the next line.
				if (u < end && text[u] == ' ')
				{
					++u;
				}
			}
		}
		// Steps over the line break. "A\n\nB" gives three lines, the middle one empty, while "A\n"
		// gives one because p then equals total.
		p = q + 1;
	}
	return lines;
}

std::vector<CTextPiece> SplitGoalText(const char* text, i32 width, const TextWidthFn& measure)
{
	std::vector<CTextPiece> lines;
	const i32 n = text ? static_cast<i32>(std::strlen(text)) : 0;
	const i32 full = n > 0 ? measure(text, n) : 0;
	if (n == 0 || full <= 0)
	{
		return lines;
	}
	if (width <= 0)
	{
		lines.push_back({0, n});
		return lines;
	}
	// Rounded up: a text 500 wide in a column of 200 needs 3 lines, so 100 characters are cut
	// about every 33, moved on to the next blank.
	const i32 count = (full + width - 1) / width;
	const i32 step = n / count > 0 ? n / count : 1;
	i32 f = 0;
	while (f < n)
	{
		i32 end = f + step;
		if (end < n)
		{
			while (end < n && text[end] != ' ')
			{
				++end;
			}
			if (measure(text + f, end - f) >= width)
			{
				i32 back = end - 1;
				while (back > f && text[back] != ' ')
				{
					--back;
				}
				// A blank at f itself does not count, as cutting there would give an empty piece
				// and the loop would not advance.
				end = back > f ? back : HardBreak(text, f, end, width, measure);
			}
		}
		else
		{
			end = n;
		}
		lines.push_back({f, end - f});
		f = end;
	}
	return lines;
}

CMissionScript* BriefingMission()
{
	// Without a current level, or with a level that has no slot, there is no mission; callers then
	// treat it as having no briefings or goals.
	const i32 slot = CurrentLevel ? FindLevelSlot(CurrentLevel) : -1;
	return slot >= 0 ? GetSlotMissionScript(slot) : nullptr;
}
