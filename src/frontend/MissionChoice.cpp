/*
 * Offers the campaign's mission button during play and runs the full-screen globe on which the
 * next mission is chosen. OpenMissionScreen, reached through a hook, first lets CheckMissionButton
 * put up the small button window; when a window offering the choice closes, its callback sets
 * eMissionScreenWanted, and the next call builds the screen. There a selection only marks an aim
 * as pending, and the dialog's timer aims and turns the globe step by step. The choice takes
 * effect when the screen closes. All of this shares MissionChoice, whose flags decide what each
 * step does.
 */
#include "frontend/MissionChoice.h"

#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "engine/model/Model.h"
#include "frontend/Credits.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/ToolTip.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "scriptapi/CampaignState.h"
#include "scriptapi/MissionScript.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Outlives the dialogs: the view angles left by one mission screen are those the next one opens
// with, until ResetMissionChoice.
SMissionChoiceState MissionChoice;

namespace
{
constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 2.0f * Pi;
/** Closer than this to its target a turning angle snaps to it. */
constexpr float SnapDistance = 0.25f;
// Radians per timer step. It must stay below twice SnapDistance: a window of 0.25 on either side
// of the target cannot be jumped over by steps of 0.2, so a turn is sure to end.
constexpr float TurnStep = 0.2f;
constexpr float IdleSpin = 0.005f;
constexpr i32 HighlightSteps = 12;
constexpr u32 ButtonSetYesNo = 4;
constexpr i32 AnswerYes = 6;
constexpr u32 AnimStyle = 0x90004000;
constexpr u32 GlowStyle = 0x90006000;
constexpr u32 ButtonWindowStyle = 0x10400101;
constexpr u32 ScreenStyle = 0x10400801;
constexpr u32 DescriptionListStyle = 0x90004C44;
constexpr u32 MissionListStyle = 0x90000400;
constexpr u32 DropDownListStyle = 0x90000003;
/** Control state bits of a disabled or hidden control: its list selection does not count. */
constexpr u32 ControlUnusable = 0x300000;
constexpr u32 EscapeKey = 1;
/** Model name patterns of the globe and its glow by globe stage. */
constexpr const char* GlobeModelPattern = "NEXORVALE%d";
constexpr const char* GlowModelPattern = "NEXGLOW%d";

// Null for an index outside the list, including the -1 that stands for no mission. The pointer
// leads into the campaign's vector, so it must not be kept across a change of that list.
const SCampaignMission* Mission(i32 index)
{
	return index >= 0 && index < static_cast<i32>(Campaign.missions.size())
			   ? &Campaign.missions[static_cast<size_t>(index)]
			   : nullptr;
}

i32 MissionCount()
{
	return static_cast<i32>(Campaign.missions.size());
}

float WrapTurn(float angle)
{
	angle = std::fmod(angle, TwoPi);
	return angle < 0.0f ? angle + TwoPi : angle;
}

/** @p angle wrapped into [-pi, pi]: the short way round. */
float WrapHalfTurn(float angle)
{
	angle = WrapTurn(angle);
	return angle > Pi ? angle - TwoPi : angle;
}

float Clamp(float value, float low, float high)
{
	return value < low ? low : value > high ? high : value;
}

/** The globe angles of mission @p index: 2 pi - longitude (wrapped) and latitude, in radians. */
void MissionAngles(i32 index, float& a, float& b)
{
	const SCampaignMission* mission = Mission(index);
	// Longitude 90 gives 3 pi / 2 (about 4.71) and latitude 45 about 0.79; an index without a
	// mission gives 0 for both.
	a = mission ? WrapTurn(TwoPi - static_cast<float>(mission->Word(5)) * Pi / 180.0f) : 0.0f;
	b = mission ? static_cast<float>(mission->Word(6)) * Pi / 180.0f : 0.0f;
}

CAnimButtonView MakeView(float distance, float offsetX, float offsetY, float angle, float tilt)
{
	CAnimButtonView view;
	view.distance = distance;
	view.offsetX = offsetX;
	view.offsetY = offsetY;
	view.angle = angle;
	view.tilt = tilt;
	return view;
}

/** Gives @p button the one model @p name (nothing drawn when it does not load). */
void SetButtonModel(CAnimButton* button, const char* name, const CAnimButtonView& view)
{
	CModel* models[AnimButtonModelCount] = {GetModel(name)};
	button->SetModels(models, view);
	(void)ReleaseModel(models[0]);
}

/** A new animated button of @p style over @p rect showing @p model; the dialog holds it, null when not made. */
CAnimButton* AddAnimButton(CDialog* dialog, u32 style, const CRect& rect, i32 id, const char* model,
						   const CAnimButtonView& view)
{
	CAnimButton* button = new CAnimButton;
	if (!button->Create(style, rect, dialog, id, nullptr))
	{
		button->Release();
		return nullptr;
	}
	SetButtonModel(button, model, view);
	// Gives up the creator's reference, so callers get a borrowed pointer and must not release it.
	button->Release();
	return button;
}

/** A marker @p model on the globe at the angles (@p a, @p b), under @p key (it replaces the key's marker). */
void AddMarker(CAnimButton* globe, u32 key, const char* model, float a, float b)
{
	CModel* loaded = GetModel(model);
	const float placement[5] = {0.0f, 0.0f, 0.0f, a, b};
	globe->SetExtraModel(key, loaded, placement, 0.0f);
	(void)ReleaseModel(loaded);
}

// Changes the two placement entries in which AddMarker stores the angles and leaves the model
// alone. A key without a marker changes nothing.
void MoveMarker(CAnimButton* globe, u32 key, float a, float b)
{
	for (CAnimButtonExtraModel& marker : globe->extraModels)
	{
		if (marker.key == key)
		{
			marker.placement[3] = a;
			marker.placement[4] = b;
		}
	}
}

// Null when the dialog is null, the id is unknown or the control is of another type, so callers
// need a single test.
template <class T>
T* ControlOf(CDialog* dialog, i32 id)
{
	return dialog ? dynamic_cast<T*>(dialog->GetControl(id)) : nullptr;
}

/** The selected row of a list, -1 when none or when the list is disabled or hidden. */
i32 SelectedRow(const CListBox* list)
{
	return list && !(list->state & ControlUnusable) ? list->selection : -1;
}

/** The mission of mission-list row @p row (the (row + 1)-th listed mission), -1 when there is none. */
i32 MissionOfRow(i32 row)
{
	// The counter advances only on listed missions: with missions 0, 2 and 5 listed, row 1 gives
	// mission 2, and row 3 runs through to -1.
	for (i32 index = 0, seen = 0; row >= 0 && index < MissionCount(); ++index)
	{
		if (IsMissionListed(index) && seen++ == row)
		{
			return index;
		}
	}
	return -1;
}

// The reverse of MissionOfRow: counts the listed missions before this one, so with 0, 2 and 5
// listed mission 5 is row 2. The result is a row of its own only when the mission is itself
// listed.
i32 RowOfMission(i32 mission)
{
	i32 row = 0;
	for (i32 index = 0; index < mission; ++index)
	{
		row += IsMissionListed(index);
	}
	return row;
}

/** The background and the globe take the state's view angles. */
void ApplyGlobeViews(CDialog* dialog)
{
	if (CAnimButton* space = ControlOf<CAnimButton>(dialog, eIdMissionSpace))
	{
		// Distance and offsets repeat those BuildMissionScreen creates the two buttons with.
		// Changing them in one place only would make the picture jump at the first turn.
		space->SetViewParams(MakeView(2.8f, 0.0f, -0.3f, MissionChoice.backgroundYaw, Pi / 2 - MissionChoice.pitch));
	}
	if (CAnimButton* globe = ControlOf<CAnimButton>(dialog, eIdMissionGlobe))
	{
		globe->SetViewParams(MakeView(2.8f, 0.0f, 0.0f, MissionChoice.yaw, Pi / 2 - MissionChoice.pitch));
	}
}

std::string StageModel(const char* pattern)
{
	// A stage outside 1 to 7 falls back to the first model.
	const i32 stage = MissionChoice.globeStage >= 1 && MissionChoice.globeStage <= 7 ? MissionChoice.globeStage : 1;
	char name[32];
	std::snprintf(name, sizeof name, pattern, stage);
	return name;
}

/** The campaign's offer condition: no controller, or nothing full-screen over the game. */
bool MayOffer()
{
	return GameController == nullptr || FullScreenDialogOpen == 0;
}

// Asks the current level's mission script; a level without one offers no end.
i32 EndMissionOffered()
{
	const CMissionScript* mission = GetLevelMissionScript(CurrentLevel);
	return mission && (mission->buttonFlags & CMissionScript::eButtonEndMission) ? 1 : 0;
}

void CloseButtonWindow()
{
	if (CDialog* window = MissionChoice.buttonWindow)
	{
		// The pointer is cleared before the window closes, because MissionButtonProc acts on
		// DialogClosed only for the window stored here. A window taken away by the program
		// therefore does not count as the player's click.
		MissionChoice.buttonWindow = nullptr;
		(void)window->Close(0);
		window->Release();
	}
}

/** The mission button's rectangle, below the compass when the compass takes the corner. */
CRect ButtonWindowRect()
{
	CRect rect = MissionButtonRect();
	if (InterfaceFlags & eFlagCompass)
	{
		// Moves down by its own height: a button from 0 to 92 goes to 92 to 184.
		const i32 height = rect.Height();
		rect.top += height;
		rect.bottom += height;
	}
	return rect;
}

/** Makes and runs the mission button window on @p rect, replacing any window there was. */
void MakeButtonWindow(const CRect& rect)
{
	CloseButtonWindow();
	CDialog* window = new CDialog;
	if (!window->Create(ButtonWindowStyle, rect, GetLookTable(0)) || window->Run(&MissionButtonProc, 0, 0, 0) != 1)
	{
		window->Release();
		return;
	}
	// The creator's reference is kept with this pointer, to be released by CloseButtonWindow or
	// ForgetClosedButtonWindow. When creation fails the pointer stays null, as the old window was
	// let go of first.
	MissionChoice.buttonWindow = window;
	MissionChoice.buttonRect = rect;
}

/** A window that closed itself (its close message cannot drop the last reference under its own feet) is let go here. */
void ForgetClosedButtonWindow()
{
	if (MissionChoice.buttonWindow && !MissionChoice.buttonWindow->IsOpen())
	{
		MissionChoice.buttonWindow->Release();
		MissionChoice.buttonWindow = nullptr;
	}
}

/** The description's rows: every line feed starts a row, each paragraph broken at blanks to fit @p width. */
std::vector<std::string> WrapDescription(const std::string& text, i32 width, const CFont* font)
{
	auto fits = [&](const std::string& piece)
	{ return !font || MeasureText(piece.c_str(), 0, *font, 0, nullptr).width < width; };
	std::vector<std::string> rows;
	size_t start = 0;
	for (;;)
	{
		const size_t feed = text.find('\n', start);
		std::string paragraph = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
		// Two line feeds in a row give an empty row, but a feed at the very end adds none: "a",
		// feed, feed, "b" makes three rows, "a" and feed just one.
		if (feed != std::string::npos && paragraph.empty())
		{
			rows.emplace_back();
		}
		while (!paragraph.empty())
		{
			if (fits(paragraph))
			{
				rows.push_back(paragraph);
				break;
			}
			// The longest prefix that fits, ended at its last blank when it has one.
			size_t length = 1;
			while (length < paragraph.size() && fits(paragraph.substr(0, length + 1)))
			{
				++length;
			}
			// The search includes the character just after the prefix, so a word that exactly
			// fills the row stays whole: if five characters of "ab cd ef" fit, the blank at index
			// 5 is found and the row is "ab cd". A blank at index 0 is refused since cutting there
			// would remove nothing and the loop would not end. Without a usable blank the word
			// itself is split, by at least one character.
			const size_t blank = paragraph.rfind(' ', length);
			const size_t cut = blank != std::string::npos && blank > 0 ? blank : length;
			rows.push_back(paragraph.substr(0, cut));
			paragraph.erase(0, cut);
			// The blanks at the break are dropped, so the next row starts with a word.
			while (!paragraph.empty() && paragraph[0] == ' ')
			{
				paragraph.erase(0, 1);
			}
		}
		if (feed == std::string::npos)
		{
			break;
		}
		start = feed + 1;
	}
	return rows;
}

void FillDifficulty(CComboBox* combo)
{
	if (!combo || !combo->list)
	{
		return;
	}
	for (const char* key : {"translateAIPLayerEasy", "translateAIPlayerMedium", "translateAIPlayerHard"})
	{
		(void)combo->list->InsertItem(combo->list->Count(), Translate(key), 0);
	}
	// The row number is the difficulty; -1, left when no difficulty could be read, selects the
	// first row.
	const i32 difficulty = MissionChoice.difficulty;
	(void)combo->SetCurSel(difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty);
}

void AddPushButton(CDialog* dialog, const CRect& rect, i32 id, const char* key)
{
	CButton* button = new CButton;
	(void)button->Create(dialog, rect, 0x90000000, id, Translate(key), nullptr, ControlPixelLayout);
	button->Release();
}

/** The rectangle of the panel frame at the bottom of the screen. */
CRect PanelRect(const CRect& screen)
{
	// Scales a 600 by 120 panel from a 640 by 480 screen and uses the side margin below it as
	// well. At that size the margin is 20 and the panel runs from (20, 340) to (620, 460).
	const i32 width = screen.Width() * 600 / 640;
	const i32 height = screen.Height() * 120 / 480;
	const i32 margin = (screen.Width() - width) / 2;
	const i32 left = screen.left + margin;
	const i32 bottom = screen.bottom - margin;
	return {left, bottom - height, left + width, bottom};
}
} // namespace

i32 IsMissionListed(i32 index)
{
	const SCampaignMission* mission = Mission(index);
	if (!mission)
	{
		return 0;
	}
	// The low four bits must be 0 and bits 4 and 5 both set: 0x30 is listed, 0x10 and 0x31 are
	// not. With showAll every existing mission is listed.
	const i32 state = mission->Word(3);
	return MissionChoice.showAll || ((state & 0xF) == 0 && (state & 0x30) == 0x30) ? 1 : 0;
}

const char* MissionMarkerModel(i32 index)
{
	const SCampaignMission* mission = Mission(index);
	if (!mission)
	{
		return nullptr;
	}
	// Tested before the state, so with showAll every mission gets this marker whatever its low
	// bits say. Null below means that the mission gets no marker on the globe.
	if (IsMissionListed(index))
	{
		return "NEXMISSION1";
	}
	switch (mission->Word(3) & 0xF)
	{
	case 1:
		return "NEXMISSION5";
	case 2:
		return "NEXMISSION3";
	case 3:
		return "NEXMISSION4";
	default:
		return nullptr;
	}
}

CRect MissionButtonRect()
{
	const CRect view = Interface.views[0] ? GetViewRect(0) : CRect{0, 0, Interface.screenWidth, Interface.screenHeight};
	// A sixth of the square root of the view's area, so the size follows both dimensions. A 640 by
	// 480 view gives 554 / 6 = 92 pixels, placed in its top right corner.
	const i32 side =
		static_cast<i32>(std::sqrt(static_cast<double>(view.Width()) * static_cast<double>(view.Height()))) / 6;
	return {view.right - side, view.top, view.right, view.top + side};
}

// Forgets what was offered, so CheckMissionButton may offer it again. A window still open then
// finds no offer at its next timer message and closes itself.
void ResetMissionButtonFlags()
{
	MissionChoice.flags &= ~static_cast<u32>(eMissionOfferChoose | eMissionOfferEnd);
}

void ResetMissionChoice()
{
	// Comes first because overwriting the state would lose the only pointer to the window and the
	// reference held with it.
	CloseButtonWindow();
	MissionChoice = SMissionChoiceState{};
}

// An offer's bit stays set once its window has been put up, which keeps later calls from making
// another; it is cleared here when its condition no longer holds. If both offers become due in one
// call, ending the mission wins and the choice stays unmarked for a later call.
void CheckMissionButton()
{
	u32 offer = 0;
	if (Campaign.campaignValue == 0)
	{
		MissionChoice.flags &= ~static_cast<u32>(eMissionOfferChoose);
	}
	else if (!(MissionChoice.flags & eMissionOfferChoose) && MayOffer())
	{
		offer = eMissionOfferChoose;
	}
	if (!EndMissionOffered())
	{
		MissionChoice.flags &= ~static_cast<u32>(eMissionOfferEnd);
	}
	else if (!(MissionChoice.flags & eMissionOfferEnd) && MayOffer())
	{
		offer = eMissionOfferEnd;
	}
	// Nothing is marked in this case, so the offer is tried again at the next call.
	if (offer == 0 || Interface.activeView > 0)
	{
		return;
	}
	// Set before the window is made, since MissionButtonProc picks its model and tool tip from
	// these bits.
	MissionChoice.flags |= offer;
	const CRect rect = ButtonWindowRect();
	MakeButtonWindow(rect);
}

void ShowMissionButton(i32 show, i32 levelFlag)
{
	ForgetClosedButtonWindow();
	if (!MissionChoice.buttonWindow)
	{
		return;
	}
	const u32 flags = MissionChoice.flags;
	// A non-zero levelFlag rules out an end offer and zero rules out a choose offer; either
	// mismatch removes the window just as a zero show does.
	const bool keep =
		show && !((flags & eMissionOfferEnd) && levelFlag) && !((flags & eMissionOfferChoose) && !levelFlag);
	if (!keep)
	{
		ResetMissionButtonFlags();
		CloseButtonWindow();
		return;
	}
	const CRect rect = ButtonWindowRect();
	// A change of width means a change of size: the buttons inside were laid out for the old
	// client area, so the window is made anew. Otherwise it is only moved by the difference
	// between the rectangles.
	if (rect.Width() != MissionChoice.buttonRect.Width())
	{
		MakeButtonWindow(rect);
		return;
	}
	CDialog* window = MissionChoice.buttonWindow;
	(void)window->MoveBy(rect.left - MissionChoice.buttonRect.left, rect.top - MissionChoice.buttonRect.top);
	MissionChoice.buttonRect = rect;
}

i32 MissionButtonProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// Read once at the start because DialogClosed changes the flags.
	const bool offersEnd = (MissionChoice.flags & eMissionOfferEnd) != 0;
	switch (type)
	{
	case DialogInit:
	{
		const CRect client = dialog->GetClientRect();
		const CAnimButtonView view = MakeView(3.2f, 0.0f, 0.0f, 0.0f, Pi / 2);
		if (CAnimButton* frame =
				AddAnimButton(dialog, AnimStyle & ~static_cast<u32>(ButtonStyleNotify), client, -1, "NEXSTART", view))
		{
			frame->SetSpin(-0.1f, 0.0f, 0.0f);
		}
		CAnimButton* button = AddAnimButton(dialog, AnimStyle & ~static_cast<u32>(ButtonStyleNotify), client,
											eIdMissionButton, offersEnd ? "NEXEND" : "NEXSTARTG", view);
		if (button)
		{
			CToolTip* tip = new CToolTip;
			(void)tip->CreateFor(Translate(offersEnd ? "translateEndMission" : "translateChooseMission"), button, 0,
								 nullptr, nullptr);
			tip->Release();
		}
		break;
	}
	case DialogButton:
		if (id != eIdMissionButton)
		{
			break;
		}
		if (offersEnd)
		{
			// Clears any earlier answer. The message box puts the new one here later, and the
			// timer branch below watches for it.
			MissionChoice.endAnswer = -1;
			CCountedString question;
			if (GameController)
			{
				GameController->FormatEndMissionQuestion(question);
			}
			else
			{
				question = Translate("translateEndMissionQuestion");
			}
			(void)ShowMessageBox(question.Text(), ButtonSetYesNo, nullptr, &MissionChoice.endAnswer, nullptr, nullptr,
								 0);
		}
		else if (MissionChoice.flags & eMissionOfferChoose)
		{
			(void)dialog->Close(0);
		}
		return 1;
	case DialogTimer:
		if (MissionChoice.endAnswer == AnswerYes && offersEnd)
		{
			MissionChoice.endAnswer = -1;
			(void)dialog->Close(0);
		}
		else if (!(MissionChoice.flags & (eMissionOfferChoose | eMissionOfferEnd)))
		{
			(void)dialog->Close(0);
		}
		break;
	case DialogClosed:
		// A window that was replaced or taken away ends its slide-out later: the offers are no longer its own.
		if (dialog != MissionChoice.buttonWindow)
		{
			break;
		}
		// The choose offer becomes a request for the mission screen, which OpenMissionScreen
		// builds at its next call. An end offer ends the mission right here instead.
		if (MissionChoice.flags & eMissionOfferChoose)
		{
			MissionChoice.flags &= ~static_cast<u32>(eMissionOfferChoose);
			MissionChoice.flags |= eMissionScreenWanted;
		}
		else if (offersEnd)
		{
			MissionChoice.flags &= ~static_cast<u32>(eMissionOfferEnd);
			if (MissionChoice.endMissionSave != -1)
			{
				(void)RequestEndMissionSave(MissionChoice.endMissionSave);
			}
			// The player ended it: the level's resources go with the human players to their bases.
			EndCampaignMissionAndRecord();
		}
		MissionChoice.highlight = 0;
		MissionChoice.highlightColour = 0;
		// The window is let go at the next frame step: this message may come while its last holder lets it go.
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

// Returns 1 while the mission screen is wanted and 0 otherwise. Until it is wanted, a call does no
// more than tidy up a closed button window and check for new offers.
i32 OpenMissionScreen()
{
	if (GameMode != eModeCampaign)
	{
		return 0;
	}
	ForgetClosedButtonWindow();
	if (!(MissionChoice.flags & eMissionScreenWanted))
	{
		CheckMissionButton();
		return 0;
	}
	if (!(MissionChoice.flags & eMissionScreenMade))
	{
		// Set before the screen exists and cleared when it closes or cannot be made, so repeated
		// calls build only one.
		MissionChoice.flags |= eMissionScreenMade;
		CDialog* screen = new CDialog;
		const CRect rect{0, 0, Interface.screenWidth, Interface.screenHeight};
		if (!screen->Create(ScreenStyle, rect, GetLookTable(0)) || screen->Run(&MissionScreenProc, 0, 1, 1) != 1)
		{
			// Without a screen the request ends here rather than being made again every frame.
			MissionChoice.flags &= ~static_cast<u32>(eMissionScreenMade | eMissionScreenWanted);
			screen->Release();
			return 0;
		}
		// No pointer is kept, unlike for the button window: the callback receives the dialog with
		// every message.
		screen->Release();
	}
	if (MissionChoice.flags & eMissionHighlighting)
	{
		// Counts up to 12 and then drops to 0, ending the effect. The step is repeated in all four
		// bytes of the colour, so step 5 gives 0x05050505.
		if (++MissionChoice.highlight > HighlightSteps)
		{
			MissionChoice.flags &= ~static_cast<u32>(eMissionHighlighting);
			MissionChoice.highlight = 0;
		}
		MissionChoice.highlightColour = static_cast<u32>(MissionChoice.highlight) * 0x01010101u;
	}
	return 1;
}

void BuildMissionScreen(CDialog* dialog)
{
	const CRect client = dialog->GetClientRect();
	// With no earlier choice the first selection sets the cursor straight on its mission instead
	// of moving it there.
	MissionChoice.chosen = -1;
	MissionChoice.previous = -1;
	if (CAnimButton* space =
			AddAnimButton(dialog, AnimStyle, client, eIdMissionSpace, "NEXSPACE1",
						  MakeView(2.8f, 0.0f, -0.3f, MissionChoice.backgroundYaw, Pi / 2 - MissionChoice.pitch)))
	{
		space->SetSpinRaw(0.0f, 0.0f, 0.0f);
	}
	// The globe and its glow share a square above the panel, centred.
	const CRect panel = PanelRect(client);
	// The square keeps the panel's margin above and below and never exceeds the client width. At
	// 640 by 480 the side is 340 - 40 = 300, placed from (170, 20) to (470, 320).
	const i32 margin = panel.left - client.left;
	i32 side = panel.top - client.top - 2 * margin;
	side = side < client.Width() ? side : client.Width();
	const i32 left = client.left + (client.Width() - side) / 2;
	const CRect globeRect{left, client.top + margin, left + side, client.top + margin + side};
	CAnimButton* globe =
		AddAnimButton(dialog, AnimStyle, globeRect, eIdMissionGlobe, StageModel(GlobeModelPattern).c_str(),
					  MakeView(2.8f, 0.0f, 0.0f, MissionChoice.yaw, Pi / 2 - MissionChoice.pitch));
	(void)AddAnimButton(dialog, GlowStyle, globeRect, eIdMissionGlow, StageModel(GlowModelPattern).c_str(),
						MakeView(2.6f, 0.0f, 0.0f, 0.0f, Pi / 2));
	if (globe)
	{
		globe->SetSpinRaw(0.0f, 0.0f, 0.0f);
		for (i32 index = 0; index < MissionCount(); ++index)
		{
			// The mission index serves as the marker's key; AimMissionGlobe uses it to swap models
			// and MissionScreenProc to find the marker that was clicked.
			if (const char* model = MissionMarkerModel(index))
			{
				float a = 0.0f;
				float b = 0.0f;
				MissionAngles(index, a, b);
				AddMarker(globe, static_cast<u32>(index), model, a, b);
			}
		}
	}
	BuildMissionPanel(dialog);
}

void BuildMissionPanel(CDialog* dialog)
{
	CLookTable* look = GetLookTable(0);
	const CRect client = dialog->GetClientRect();
	const CRect panel = PanelRect(client);
	CStatic* frame = new CStatic;
	(void)frame->Create(dialog, panel, 0x90000000, -1, "", look, ControlPixelLayout);
	frame->Release();
	// Without a look table or entry the borders count as 0 and the panel's whole area is used.
	const CLookEntry* entry = look ? look->Find(0) : nullptr;
	const CRect inner{panel.left + (entry ? entry->BorderLeft() : 0), panel.top + (entry ? entry->BorderTop() : 0),
					  panel.right - (entry ? entry->BorderRight() : 0),
					  panel.bottom - (entry ? entry->BorderBottom() : 0)};
	const CFont* font = LookTableFont(look);
	const char* chooseText = Translate("translateChooseMission");
	// The height of one text line, or 12 without a font. The lists end this far above the bottom
	// to leave room for the combo box and the buttons.
	const i32 row = font ? MeasureText(chooseText, 0, *font, 0, nullptr).height : 12;
	const i32 middle = (inner.left + inner.right) / 2;
	const i32 listsBottom = inner.bottom - row;
	CListBox* description = new CListBox;
	(void)description->Create(DescriptionListStyle, {inner.left, inner.top, middle, listsBottom}, dialog,
							  eIdMissionDescription, nullptr);
	description->Release();
	CListBox* missions = new CListBox;
	(void)missions->Create(MissionListStyle, {middle, inner.top, inner.right, listsBottom}, dialog, eIdMissionList,
						   nullptr);
	missions->Release();
	// The last button runs to the right edge instead of adding a third, so it takes up the pixels
	// lost in the division.
	const i32 third = inner.Width() / 3;
	CComboBox* combo = new CComboBox;
	// A drop-down's rectangle holds its list below the box: one row for each of the three difficulties.
	if (combo->Create(DropDownListStyle, {inner.left, listsBottom, inner.left + third, inner.bottom + 3 * row}, dialog,
					  eIdMissionDifficulty, nullptr))
	{
		FillDifficulty(combo);
	}
	combo->Release();
	AddPushButton(dialog, {inner.left + third, listsBottom, inner.left + 2 * third, inner.bottom}, eIdMissionChoose,
				  "translateChooseMission");
	AddPushButton(dialog, {inner.left + 2 * third, listsBottom, inner.right, inner.bottom}, eIdMissionCancel,
				  "translateDialogButtonCancel");
	// Rows go in by rising mission index, skipping unlisted missions. MissionOfRow and
	// RowOfMission count in the same way, so sorting the list or filtering it differently would
	// select the wrong missions.
	i32 listed = 0;
	for (i32 index = 0; index < MissionCount(); ++index)
	{
		if (!IsMissionListed(index))
		{
			continue;
		}
		const SCampaignMission* mission = Mission(index);
		CCountedString name = GetCampaignTitleKey(mission->script.Text());
		// A mission whose script the file system does not know shows its title.
		const char* shown = name.Length() > 0 ? Translate(name.Text()) : mission->title.Text();
		(void)missions->InsertItem(missions->Count(), shown, 0);
		++listed;
	}
	// Movements left over from an earlier screen must not go on in this one, whose cursor marker
	// does not exist until a mission is selected.
	MissionChoice.flags &=
		~static_cast<u32>(eMissionCursorFirst | eMissionCursorSecond | eMissionYawTurning | eMissionPitchTurning);
	MissionChoice.listed = listed;
}

void ShowMissionDescription(CDialog* dialog, i32 row)
{
	const i32 mission = MissionOfRow(row);
	// Selecting the current mission again changes nothing, which keeps previous and chosen
	// different and does not restart the movement.
	if (mission < 0 || mission == MissionChoice.chosen)
	{
		return;
	}
	if (CListBox* description = ControlOf<CListBox>(dialog, eIdMissionDescription))
	{
		description->ResetContent();
		const CLookTable* look = description->lookTable;
		const CLookEntry* entry = look ? look->Find(0) : nullptr;
		const i32 border = entry ? entry->BorderLeft() : 0;
		const i32 width = description->rect.Width() - 2 * border;
		for (const std::string& line : WrapDescription(Mission(mission)->title.Text(), width, LookTableFont(look)))
		{
			(void)description->InsertItem(description->Count(), line.c_str(), 0);
		}
	}
	// The globe is not aimed here but at the next timer message, after the previous and chosen
	// missions are both set.
	MissionChoice.flags |= eMissionAimPending;
	MissionChoice.previous = MissionChoice.chosen;
	MissionChoice.chosen = mission;
}

void AimMissionGlobe(CDialog* dialog)
{
	CAnimButton* globe = ControlOf<CAnimButton>(dialog, eIdMissionGlobe);
	// Cleared even when there is nothing to aim at, so a failed aim is not tried again at each
	// step.
	MissionChoice.flags &= ~static_cast<u32>(eMissionAimPending);
	if (!globe || !Mission(MissionChoice.chosen))
	{
		return;
	}
	float a = 0.0f;
	float b = 0.0f;
	MissionAngles(MissionChoice.chosen, a, b);
	// Uses the mission's own key, so the chosen look replaces its ordinary marker; the previous
	// mission gets its ordinary one back below.
	AddMarker(globe, static_cast<u32>(MissionChoice.chosen), "NEXMISSION2", a, b);
	MissionChoice.highlight = 1;
	MissionChoice.highlightColour = 0x01010101;
	// The first selection creates the cursor marker in place and starts the highlight at once.
	// Later ones move it from wherever it is now, even in the middle of a move, and the highlight
	// waits until it arrives.
	if (MissionChoice.previous < 0)
	{
		AddMarker(globe, MissionCursorKey, "NEXMISSIONS", a, b);
		MissionChoice.cursor[0] = a;
		MissionChoice.cursor[1] = b;
		MissionChoice.flags |= eMissionHighlighting;
	}
	else
	{
		float pa = 0.0f;
		float pb = 0.0f;
		MissionAngles(MissionChoice.previous, pa, pb);
		if (const char* model = MissionMarkerModel(MissionChoice.previous))
		{
			AddMarker(globe, static_cast<u32>(MissionChoice.previous), model, pa, pb);
		}
		MissionChoice.cursorTarget[0] = a;
		MissionChoice.cursorTarget[1] = b;
		// A tenth of the short way round: from 6.2 to 0.1 the difference -6.1 wraps to about 0.18,
		// so the cursor moves on through 0 instead of back around the globe. Latitude has no such
		// seam and needs no wrapping.
		MissionChoice.cursorStep[0] = WrapHalfTurn(a - MissionChoice.cursor[0]) / 10.0f;
		MissionChoice.cursorStep[1] = (b - MissionChoice.cursor[1]) / 10.0f;
		MissionChoice.flags &= ~static_cast<u32>(eMissionHighlighting);
		MissionChoice.flags |= eMissionCursorFirst | eMissionCursorSecond;
	}
	float t0 = 0.0f;
	float t1 = 0.0f;
	float t2 = 0.0f;
	globe->GetSpin(t0, t1, t2);
	// Adds the globe's current spin, because the markers turn with it; the angle alone would aim
	// at where the mission lay before the globe turned. The sum lies between pi and 3 pi, so a
	// whole turn may have to come off before it is stored: 4 + pi is 7.14 and becomes 0.86.
	float targetYaw = WrapTurn(a + t0) + Pi;
	const float targetPitch = Clamp(b + t1, -Pi / 4, Pi / 4);
	const float yawDifference = WrapHalfTurn(targetYaw - MissionChoice.yaw);
	// A mission within 45 degrees of the view's centre counts as visible and causes no turn; for
	// the pitch below the limit is 22.5 degrees.
	if (std::fabs(yawDifference) > Pi / 4)
	{
		MissionChoice.flags |= eMissionYawTurning;
		MissionChoice.yawStep = yawDifference > 0.0f ? TurnStep : -TurnStep;
		if (targetYaw >= TwoPi)
		{
			targetYaw -= TwoPi;
		}
		MissionChoice.yawTarget = targetYaw;
	}
	else
	{
		MissionChoice.yawTarget = MissionChoice.yaw;
	}
	const float pitchDifference = targetPitch - MissionChoice.pitch;
	if (std::fabs(pitchDifference) > Pi / 8)
	{
		MissionChoice.flags |= eMissionPitchTurning;
		MissionChoice.pitchStep = pitchDifference > 0.0f ? TurnStep : -TurnStep;
		MissionChoice.pitchTarget = targetPitch;
	}
	else
	{
		MissionChoice.pitchTarget = MissionChoice.pitch;
	}
}

// One animation step, run at each timer message. Cursor, yaw and pitch move independently, each
// until its own flag is cleared, so they may finish at different steps.
void TurnMissionGlobe(CDialog* dialog)
{
	SMissionChoiceState& s = MissionChoice;
	CAnimButton* globe = ControlOf<CAnimButton>(dialog, eIdMissionGlobe);
	if (globe)
	{
		globe->SetSpinRaw(WrapTurn(globe->spin[0] - IdleSpin), globe->spin[1], globe->spin[2]);
	}
	// Pointer coordinates are eight units to the pixel, while control rectangles are in pixels.
	const i32 x = PointerX / 8;
	const i32 y = PointerY / 8;
	if (globe && (InputButtons & InputRightButton) && globe->rect.Contains(x, y))
	{
		// Dragging over 600 pixels makes half a turn, so 60 pixels turn the globe by 18 degrees.
		const float dx = static_cast<float>(x - s.lastX) * Pi / 600.0f;
		const float dy = static_cast<float>(y - s.lastY) * Pi / 600.0f;
		s.yaw = WrapTurn(s.yaw + dx);
		s.backgroundYaw = WrapTurn(s.backgroundYaw + dx);
		s.pitch = Clamp(s.pitch + dy, -Pi / 4, Pi / 4);
		ApplyGlobeViews(dialog);
		// The pointer stays where it was while the globe turns under it.
		PointerX = s.lastX * 8;
		PointerY = s.lastY * 8;
	}
	if (s.flags & (eMissionCursorFirst | eMissionCursorSecond))
	{
		if (s.flags & eMissionCursorFirst)
		{
			// Tested against the target the short way round, so the cursor also snaps when the two
			// lie on either side of 0.
			s.cursor[0] = WrapTurn(s.cursor[0] + s.cursorStep[0]);
			if (std::fabs(WrapHalfTurn(s.cursorTarget[0] - s.cursor[0])) < SnapDistance)
			{
				s.cursor[0] = s.cursorTarget[0];
				s.flags &= ~static_cast<u32>(eMissionCursorFirst);
			}
		}
		if (s.flags & eMissionCursorSecond)
		{
			s.cursor[1] += s.cursorStep[1];
			if (std::fabs(s.cursorTarget[1] - s.cursor[1]) < SnapDistance)
			{
				s.cursor[1] = s.cursorTarget[1];
				s.flags &= ~static_cast<u32>(eMissionCursorSecond);
			}
		}
		if (globe)
		{
			MoveMarker(globe, MissionCursorKey, s.cursor[0], s.cursor[1]);
		}
		// The highlight starts only when both coordinates have arrived.
		if (!(s.flags & (eMissionCursorFirst | eMissionCursorSecond)))
		{
			s.flags |= eMissionHighlighting;
		}
	}
	if (s.flags & eMissionYawTurning)
	{
		s.yaw = WrapTurn(s.yaw + s.yawStep);
		s.backgroundYaw = WrapTurn(s.backgroundYaw + s.yawStep);
		if (std::fabs(WrapHalfTurn(s.yawTarget - s.yaw)) < SnapDistance)
		{
			s.yaw = s.yawTarget;
			// The background takes the globe's target as well, so both yaws are equal after an
			// automatic turn.
			s.backgroundYaw = s.yawTarget;
			s.flags &= ~static_cast<u32>(eMissionYawTurning);
		}
		ApplyGlobeViews(dialog);
	}
	if (s.flags & eMissionPitchTurning)
	{
		// Needs no wrapping: the target was limited to 45 degrees up or down.
		s.pitch += s.pitchStep;
		if (std::fabs(s.pitchTarget - s.pitch) < SnapDistance)
		{
			s.pitch = s.pitchTarget;
			s.flags &= ~static_cast<u32>(eMissionPitchTurning);
		}
		ApplyGlobeViews(dialog);
	}
	// Kept up to date without a drag too, so pressing the button starts from the current position
	// and the globe does not jump.
	s.lastX = PointerX / 8;
	s.lastY = PointerY / 8;
}

i32 MissionScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		BuildMissionScreen(dialog);
		// The flag records that the pause came from this screen; a game that was already paused is
		// left alone when the screen closes.
		if (!IsGamePaused())
		{
			(void)PauseGame(1);
			MissionChoice.flags |= eMissionPausedGame;
		}
		MissionChoice.flags |= eMissionScreenWanted;
		break;
	case DialogButton:
		if (id == eIdMissionChoose)
		{
			const i32 mission = MissionOfRow(SelectedRow(ControlOf<CListBox>(dialog, eIdMissionList)));
			// Nothing usable is selected: the click is swallowed and the screen stays open.
			if (mission < 0)
			{
				return 1;
			}
			// Only noted here; DialogClosed hands it to the campaign. Cancel and Escape set -1
			// instead, so they close by the same path without choosing.
			MissionChoice.chosen = mission;
			const CComboBox* combo = ControlOf<CComboBox>(dialog, eIdMissionDifficulty);
			// The drop-down list is hidden while closed: the combo box itself says whether it is usable.
			MissionChoice.difficulty =
				combo && combo->list && !(combo->state & ControlUnusable) ? combo->list->selection : -1;
			(void)dialog->Close(0);
			return 1;
		}
		if (id == eIdMissionCancel)
		{
			MissionChoice.chosen = -1;
			(void)dialog->Close(0);
			return 1;
		}
		if (id == eIdMissionGlow)
		{
			// The glow lies over the globe and receives its clicks, so the mission is found by
			// asking the globe which marker was hit. The first hit ends the search, even when that
			// mission is not listed and nothing gets selected.
			CAnimButton* globe = ControlOf<CAnimButton>(dialog, eIdMissionGlobe);
			for (i32 index = 0; globe && index < MissionCount(); ++index)
			{
				if (globe->GetExtraModelResult(static_cast<u32>(index)))
				{
					if (IsMissionListed(index))
					{
						const i32 row = RowOfMission(index);
						if (CListBox* list = ControlOf<CListBox>(dialog, eIdMissionList))
						{
							(void)list->SetCurSel(row);
						}
						// Called directly so that the description does not depend on a message
						// from the list; should one arrive as well, the second call finds the
						// mission already chosen and returns.
						ShowMissionDescription(dialog, row);
					}
					break;
				}
			}
			return 1;
		}
		break;
	case DialogKeyDown:
		if (id == 0 && (parameter & 0xFF) == EscapeKey)
		{
			MissionChoice.chosen = -1;
			(void)dialog->Close(0);
			return 1;
		}
		break;
	case ListSelectionChanged:
		if (id == eIdMissionList)
		{
			ShowMissionDescription(dialog, static_cast<i32>(parameter));
		}
		break;
	case DialogTimer:
		if (MissionChoice.flags & eMissionScreenWanted)
		{
			// Aiming comes first, so that a new selection starts to move in this same step.
			if (MissionChoice.flags & eMissionAimPending)
			{
				AimMissionGlobe(dialog);
			}
			TurnMissionGlobe(dialog);
		}
		break;
	case DialogClosed:
		// Clearing both flags lets OpenMissionScreen go back to watching for offers and build a
		// new screen when one is next wanted.
		MissionChoice.flags &= ~static_cast<u32>(eMissionScreenMade | eMissionScreenWanted);
		if (MissionChoice.chosen >= 0)
		{
			ChooseCampaignMission(MissionChoice.chosen);
			MissionChoice.chosen = -1;
		}
		if (MissionChoice.flags & eMissionPausedGame)
		{
			(void)PauseGame(IsGamePaused() ? 0 : 1);
			MissionChoice.flags &= ~static_cast<u32>(eMissionPausedGame);
		}
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

// Also installs the credits screen, so one call covers both. The mission functions are reached
// only through these hooks and do nothing until they are set.
void InstallMissionChoiceScreens()
{
	InstallCreditsScreen();
	MissionChoiceHooks.openScreen = &OpenMissionScreen;
	MissionChoiceHooks.showButton = &ShowMissionButton;
	MissionChoiceHooks.resetButton = &ResetMissionButtonFlags;
}
