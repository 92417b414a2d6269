// The message window, the text line over the main view, and the choice of chat recipients.

#include "ai/PlayerAI.h"
#include "base/Console.h"
#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "gui/controls/Edit.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "net/ControllerLink.h"

#include <algorithm>
#include <cstdio>

namespace
{
/** The chat goes through the game controller's link to the session, or the installed link without a controller. */
CControllerLink& ChatLink()
{
	return GameController ? GameController->Link() : GetControllerLink();
}

void SendThroughLink(const char* text, const char* echo, u32 mask)
{
	// The link takes a 16-bit mask, one bit per player number; a single recipient from
	// NextChatRecipient uses bit 15 at most.
	ChatLink().SendChat(text, echo, static_cast<u16>(mask));
}

void TakeFromLink(std::vector<std::string>& lines)
{
	ChatLink().TakeChatLines(lines);
}
} // namespace

// Both ways to the session are replaceable pointers. TextLineProc accepts a null send pointer and
// then adds the echo to the message window itself.
void (*InterfaceSendChat)(const char* text, const char* echo, u32 mask) = &SendThroughLink;
void (*InterfaceTakeChatLines)(std::vector<std::string>& lines) = &TakeFromLink;

namespace
{
constexpr u32 FieldStyle = 0x90800000;
// DirectInput scan codes, compared with the low byte of a key message's parameter.
constexpr u32 ScanEscape = 0x01;
constexpr u32 ScanUp = 0xC8;
constexpr u32 ScanDown = 0xD0;
// The choices are 0 for all, 1 for allies, 2 for allies and neutrals, and 3 to 18 for players 0 to
// 15.
constexpr i32 Recipients = 19;

/** The label of the current recipient (kept between text lines). */
CCountedString ChatLabel;

i32 LineHeightOf(i32 table)
{
	// The shadow offset may be negative, so its size is added: a line height of 14 with a shadow
	// at -1 gives 15. Without a font the height is 12.
	const CFont* font = LookTableFont(GetLookTable(table));
	return font ? font->lineHeight + std::abs(font->shadowY) : 12;
}

CRect TabControlRect()
{
	// Without the panel window or its tabs, callers get a default rectangle to measure.
	const CControl* tabs = Interface.panelWindow ? Interface.panelWindow->GetControl(eIdPanelTabs) : nullptr;
	return tabs ? tabs->rect : CRect();
}

bool Shown(const CDialog* window)
{
	return window && IsWindowShown(window);
}

/** Player @p p can be chatted to by the local player @p local. */
bool Reachable(i32 p, i32 local)
{
	if (p == local || p < 0 || p >= MaxPlayers || !PlayerTable[p] || PlayerTable[p]->kind == 2)
	{
		return false;
	}
	// The first level player present decides: one without an AI can be reached, one with an AI
	// only if bit 0 of its features is set. A player without level players counts as reachable.
	for (const CLevelPlayer* levelPlayer : PlayerTable[p]->levelPlayers)
	{
		if (levelPlayer)
		{
			const CPlayerAI* ai = PlayerAIOf(levelPlayer);
			return !ai || (ai->Features & 1u) != 0;
		}
	}
	return true;
}

u32 ReachableIn(u32 mask, i32 local)
{
	// Keeps the bits of mask whose players can be reached: players 1 and 2 give 6, and if player 2
	// cannot be reached the result is 2.
	u32 reached = 0;
	for (i32 p = 0; p < MaxPlayers; ++p)
	{
		if ((mask >> p) & 1u && Reachable(p, local))
		{
			reached |= 1u << p;
		}
	}
	return reached;
}

// Fills the line with the recipient label (network games only) and the edit box. The box begins
// where the measured label ends, so a new label needs both controls made again.
void MakeTextLineControls(CDialog* line)
{
	const CRect inner = line->GetClientRect();
	i32 editLeft = inner.left;
	if (GameMode == eModeNetwork)
	{
		const CFont* font = LookTableFont(GetLookTable(50));
		const i32 width = font ? MeasureText(ChatLabel.Text(), 64, *font, 0, nullptr).width : 0;
		CStatic* label = new CStatic;
		(void)label->Create(line, {inner.left, inner.top, inner.left + width, inner.bottom}, 0x9080000C, eIdChatLabel,
							ChatLabel.Text(), GetLookTable(50), ControlPixelLayout);
		label->Release();
		editLeft += width;
	}
	CEdit* edit = new CEdit;
	if (edit->Create(0x90000000, {editLeft, inner.top, inner.right, inner.bottom}, line, eIdTextLineEdit,
					 GetLookTable(50)))
	{
		// The edit box takes the focus so that typing reaches it without passing through the
		// line's own key handling.
		line->SetFocusChild(edit, 0);
	}
	edit->Release();
}

void RemoveTextLineControls(CDialog* line)
{
	for (i32 id : {eIdChatLabel, eIdTextLineEdit})
	{
		// Outside network games there is no label, so a missing control is simply passed over.
		if (CControl* control = line->GetControl(id))
		{
			(void)line->RemoveControl(control);
		}
	}
}

// Handles the text line from opening to Enter. In a network game the text goes to the chosen
// recipients, otherwise to the console. Escape is handled twice, because the key arrives as
// DialogKeyDown when the line itself gets it and as EditAllowKey when the edit box does.
i32 TextLineProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (type == DialogInit)
	{
		if (GameMode == eModeNetwork)
		{
			// One step back and one forward returns to the kept recipient if it can still be
			// reached, and refreshes its label and mask. With choices 0, 1 and 5 open, 1 goes to 0
			// and back to 1; if 1 has gone, the step forward lands on 5.
			NextChatRecipient(ChatLabel, Interface.chatRecipient, Interface.chatMask, 0);
			NextChatRecipient(ChatLabel, Interface.chatRecipient, Interface.chatMask, 1);
			// Nobody can be reached, so the line gets no controls.
			if (Interface.chatMask == 0)
			{
				return 0;
			}
		}
		MakeTextLineControls(dialog);
	}
	else if (type == DialogTimer && FocusWindow != dialog)
	{
		// Another modal dialog took the focus (a message box, a dialog opened by a key or a script): the line goes,
		// so that its keys do not come back to a line nobody sees the end of.
		(void)dialog->Close(-1);
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	else if (type == DialogKeyDown)
	{
		// A key that reached the line itself (the edit box had no focus): Escape closes, others go to the edit box.
		if ((parameter & 0xFF) == ScanEscape)
		{
			(void)dialog->Close(-1);
			return 0;
		}
		if (CControl* edit = dialog->GetControl(eIdTextLineEdit))
		{
			dialog->SetFocusChild(edit, 0);
			// The key is sent again only if the edit box really took the focus; otherwise it could
			// come straight back to this branch without end.
			if (dialog->focusControl == edit)
			{
				(void)DispatchKeyDown(parameter, InputButtons);
			}
		}
		return 0;
	}
	else if (type == EditAllowKey && (parameter & 0xFF) == ScanEscape)
	{
		// Escape typed into the edit box.
		(void)dialog->Close(-1);
		return 0;
	}
	else if (type == EditAllowKey && GameMode == eModeNetwork)
	{
		const u32 scan = parameter & 0xFF;
		if (scan == ScanUp || scan == ScanDown)
		{
			// Up steps forward and Down back. An empty mask means that nobody is left to write to,
			// so the line closes; an unchanged recipient keeps the controls as they are.
			const i32 before = Interface.chatRecipient;
			NextChatRecipient(ChatLabel, Interface.chatRecipient, Interface.chatMask, scan == ScanUp ? 1 : 0);
			if (Interface.chatMask == 0)
			{
				(void)dialog->Close(-1);
			}
			else if (Interface.chatRecipient != before)
			{
				RemoveTextLineControls(dialog);
				MakeTextLineControls(dialog);
			}
		}
	}
	else if (type == EditEnter && id == eIdTextLineEdit && parameter == 1)
	{
		// The text is copied out before the line is closed, since it lives in the edit box; the
		// buffer has room for the longest text and its terminator. Sending or running the command
		// comes after the close.
		char text[MaxEditLength + 1];
		(void)dialog->GetControlText(eIdTextLineEdit, text, sizeof text);
		(void)dialog->Close(-1);
		if (InterfaceMode == eModeNetwork)
		{
			// The echo comes back through the session's queue of chat lines, as the others' lines do.
			CCountedString echo = ChatLabel;
			echo += text;
			if (InterfaceSendChat)
			{
				InterfaceSendChat(text, echo.Text(), Interface.chatMask);
			}
			else
			{
				(void)AddInterfaceMessage(echo.Text());
			}
		}
		else if (CConsole* console = GetConsole())
		{
			(void)console->ExecuteConsoleLine(text);
		}
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}
} // namespace

// Places a strip one message line high at the top or bottom of the screen, clear of the top bar
// and the production window. growsDown is set to true for a strip placed from the top and to false
// for one placed from the bottom.
CRect GetMessageWindowRect(bool* growsDown)
{
	const i32 w = Interface.screenWidth;
	const i32 h = Interface.screenHeight;
	const CRect tabs = TabControlRect();
	const i32 side = static_cast<i32>(InterfaceFlags & eFlagSideMask);
	const bool far = (InterfaceFlags & eFlagFarEnd) != 0;
	const bool barBottom = (InterfaceFlags & eFlagBarAtBottom) != 0;
	const CLookTable* frame = GetLookTable(2);
	const i32 f = MessageLineHeight();
	// The tabs take their width from the strip on sides 2 and 3, and their height on sides 0 and
	// 1. Without a frame look, a screen 800 wide with tabs 20 wide on side 2 leaves 772.
	const i32 width = w - (frame ? frame->width : 0) - (side >= 2 ? tabs.Width() : tabs.Height());
	const CDialog* production = Interface.productionWindow;
	const CDialog* bar = Interface.topBar;
	CRect rect;
	if (side >= 2)
	{
		if (barBottom)
		{
			rect.top = Shown(production) && far ? production->rect.bottom : 0;
			*growsDown = true;
		}
		else
		{
			// The strip's lower edge rests on the production window or the screen's bottom: with
			// height 600, a line of 14 and no production window it spans 586 to 600.
			rect.top = (Shown(production) && !far ? production->rect.top : h) - f;
			*growsDown = false;
		}
		if (side == 2)
		{
			const CDialog* panel = Interface.panelWindow;
			const CDialog* map = Interface.mapWindow;
			// The map pushes the strip aside only when exactly one of the two flags is set. The
			// wider window then decides: a panel of 160 and a map of 200 give a left edge of 200.
			const bool mapCounts = Shown(map) && barBottom != far;
			rect.left = std::max(Shown(panel) ? panel->rect.Width() : 0, mapCounts ? map->rect.Width() : 0);
		}
	}
	else
	{
		// Sides 0 and 1 are held clear of the top bar vertically, and of a production window at
		// the far end horizontally.
		if (side == 1)
		{
			rect.top = bar && !barBottom ? bar->rect.bottom : 0;
			*growsDown = true;
		}
		else
		{
			rect.top = (bar && barBottom ? bar->rect.top : h) - f;
			*growsDown = false;
		}
		rect.left = Shown(production) && far ? production->rect.Width() : 0;
	}
	rect.right = rect.left + width;
	rect.bottom = rect.top + f;
	return rect;
}

i32 CreateMessageWindow()
{
	bool down = false;
	const CRect rect = GetMessageWindowRect(&down);
	CDialog* window = new CDialog;
	if (!window->Create(0x10400001, rect, GetLookTable(2)))
	{
		window->Release();
		return 0;
	}
	// The list must exist before its window pointer is set below.
	CreateMessageList();
	// The slot is filled before the local reference is released, because the pointer is used until
	// the end of the function.
	ReplaceSlot(Interface.messageWindow, window);
	window->Release();
	GetMessageList()->window = window;
	const CRect inner = window->GetClientRect();
	const i32 fifth = inner.Width() / 5;
	// Money and energy get a fifth each and the console field the rest, including what the
	// division drops: an inner width of 502 gives 100, 100 and 302.
	const i32 lefts[4] = {inner.left, inner.left + fifth, inner.left + 2 * fifth, inner.right};
	const i32 ids[3] = {eIdMoney, eIdEnergy, eIdConsoleField};
	for (i32 i = 0; i < 3; ++i)
	{
		CStatic* field = new CStatic;
		(void)field->Create(window, {lefts[i], inner.top, lefts[i + 1], inner.top + MessageLineHeight()}, FieldStyle,
							ids[i], "", GetLookTable(50), ControlPixelLayout);
		field->Release();
	}
	(void)window->Run(&InterfaceDialogProc, 0, 1, 0);
	return 1;
}

i32 OpenTextLine()
{
	const CRect main = GetViewRect(0);
	const CRect tabs = TabControlRect();
	const CLookTable* side = GetLookTable(35);
	const i32 f = LineHeightOf(2);
	// Two thirds of the width left beside the tabs, less 10. The tabs' height is subtracted by
	// adding top minus bottom: a screen of 800, tabs 20 high and no side look give 2 * 780 / 3 -
	// 10 = 510.
	const i32 width = 2 * (Interface.screenWidth + tabs.top - tabs.bottom - (side ? side->width : 0)) / 3 - 10;
	CRect rect{main.left + 5, 0, 0, main.bottom - 5};
	const i32 panelSide = static_cast<i32>(InterfaceFlags & eFlagSideMask);
	const CDialog* map = Interface.mapWindow;
	const CDialog* panel = Interface.panelWindow;
	// With the map shown, the line keeps 5 clear of both map and panel: above the higher top on
	// side 1, right of the farther edge on side 2.
	if (panelSide == 1 && Shown(map))
	{
		rect.bottom = std::min(map->rect.top, panel ? panel->rect.top : map->rect.top) - 5;
	}
	if (panelSide == 2 && Shown(map))
	{
		rect.left = std::max(map->rect.right, panel ? panel->rect.right : map->rect.right) + 5;
	}
	rect.top = rect.bottom - f;
	rect.right = rect.left + width;
	if (const CDialog* messages = Interface.messageWindow)
	{
		const CRect& m = messages->rect;
		// Right and bottom edges lie just outside a rectangle, so the last point within is one
		// less.
		const bool corner = m.Contains(rect.left, rect.top) || m.Contains(rect.right - 1, rect.top) ||
							m.Contains(rect.left, rect.bottom - 1) || m.Contains(rect.right - 1, rect.bottom - 1);
		if (corner)
		{
			// Moves the line up by its own height: 580 to 594 becomes 566 to 580.
			rect.bottom = rect.top;
			rect.top -= f;
		}
	}
	CDialog* line = new CDialog;
	if (!line->Create(0x10400001, rect, GetLookTable(2)))
	{
		line->Release();
		// The result is 1 whether or not a line could be made.
		return 1;
	}
	(void)line->Run(&TextLineProc, 0, 1, 0);
	line->Release(); // the window manager keeps the only reference
	return 1;
}

void CloseTextLine()
{
	// No pointer to the line is kept; it is recognised as the focused dialog that holds the text
	// line's edit box. A line without the focus is not found here, but its own timer message
	// closes it.
	auto* focus = dynamic_cast<CDialog*>(FocusWindow);
	if (focus && focus->GetControl(eIdTextLineEdit))
	{
		RemoveTopLevelWindow(focus);
	}
}

// Steps to the next choice that reaches somebody and writes its label, number and player mask. The
// label is written while choices are tried, so it matches the recipient only on return.
void NextChatRecipient(CCountedString& label, i32& recipient, u32& mask, i32 forward)
{
	const CLevelPlayer* localLevel = GameController ? GameController->GetLocalPlayer() : nullptr;
	const CPlayer* localPlayer = localLevel ? localLevel->player : nullptr;
	// Without a local player the number is -1, which excludes nobody, and the ally and neutral
	// masks are empty, so choices 1 and 2 are skipped.
	const i32 local = localPlayer ? localPlayer->number : -1;
	const u32 allies = localPlayer ? localPlayer->allyMask : 0;
	const u32 neutrals = localPlayer ? localPlayer->neutralMask : 0;
	for (i32 step = 1; step <= Recipients; ++step)
	{
		// Forward tries r + 1, r + 2, ...; backward r - 1, r - 2, ... (each modulo 19): one full round, the current
		// choice last.
		const i32 r = ((recipient + (forward ? step : Recipients - step)) % Recipients + Recipients) % Recipients;
		u32 reached = 0;
		if (r == 0)
		{
			// One reachable player is enough to offer this choice, and the mask then names all 16
			// bits, not just the reachable players. The other choices send only to those who can
			// be reached.
			reached = ReachableIn(0xFFFF, local) ? 0xFFFF : 0;
			label = Translate("translateChatToAll");
		}
		else if (r == 1)
		{
			reached = ReachableIn(allies, local);
			label = Translate("translateChatToAllies");
		}
		else if (r == 2)
		{
			reached = ReachableIn(allies | neutrals, local);
			label = Translate("translateChatToNeutral");
		}
		else if (Reachable(r - 3, local))
		{
			// Choice 5 is player 2, giving mask 4.
			reached = 1u << (r - 3);
			const CPlayer* player = PlayerTable[r - 3];
			// The tag takes 12 characters and a terminator, so it fits.
			char tag[16];
			std::snprintf(tag, sizeof tag, "<0x%08x>", PlayerColours[player->colourIndex & 15]);
			CCountedString name;
			(void)FormatDataText(name, Translate("translateChatToUser"), {player->name.Text()});
			label = tag;
			label += name.Text();
			label += "<*>";
		}
		if (reached)
		{
			recipient = r;
			mask = reached;
			return;
		}
	}
	// A full round found nobody. The zero mask is what TextLineProc tests to leave the line empty
	// or close it.
	recipient = 0;
	mask = 0;
	label = "";
}
