// Every text the program draws fits the control that draws it, and no button is an empty square: the windowed
// program's screens, built by its own start-up on the shipped data at each screen size it offers, measured with its
// own fonts. The front end's screens, the game screen with each panel page and production page of a builder's and a
// tank's selection, the game menu's columns, the dialogs a player opens in a skirmish, every tool tip of those
// screens, and the sample campaigns' briefings and console lines.
#include "app/GameStart.h"
#include "app/OptionsDialog.h"
#include "app/Session.h"
#include "app/ShippedGameFixture.h"
#include "app/StartUp.h"
#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/ConsoleLines.h"
#include "controller/ControllerDialogs.h"
#include "controller/GameController.h"
#include "databuilder/SampleData.h"
#include "dialogs/BriefingDialog.h"
#include "dialogs/InGameDialogs.h"
#include "dialogs/ResearchDialog.h"
#include "engine/texture/Texture.h"
#include "frontend/Credits.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/Menu.h"
#include "gui/TextDrawRecord.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Control.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/FrontEnd.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/panel/PanelPages.h"
#include "platform/DialogTemplate.h"
#include "scriptapi/MissionScript.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The screen sizes the game offers. */
constexpr std::pair<i32, i32> FitScreenSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

/** What a finding names: the control's id (when it is one), its text and its place. */
std::string FitDescribe(CWindow* window, const std::string& what)
{
	const CControl* control = dynamic_cast<CControl*>(window);
	char place[96];
	std::snprintf(place, sizeof place, " at %d,%d-%d,%d", window->rect.left, window->rect.top, window->rect.right,
				  window->rect.bottom);
	const CCountedString* text = window->GetText();
	return (control ? "control " + std::to_string(control->GetId()) : std::string("window")) + " \"" +
		   (text ? text->Text() : "") + "\"" + place + ": " + what;
}

/** Whether the text of @p window's drawn visual lies whole in its client rectangle, measured with its font as the
 * visual laid it out; "" when it does, else what is cut. */
std::string FitCutText(CWindow* window)
{
	const CWindowVisual& visual = *window->visuals[0];
	const u32 flags = visual.textFlags;
	// A picture visual has no text; an edit scrolls its text; a visual drawn at an offset (a scrolled list) shows a
	// part on purpose.
	if (visual.lookId < 0 || flags == 0xFFFFFFFF || visual.text.Length() == 0 ||
		(visual.editState != 0 && !dynamic_cast<CComboEdit*>(window)) || ((flags >> 12) & 0x3FF) != 0 ||
		((flags >> 22) & 0x3FF) != 0)
	{
		return "";
	}
	const CFont* font = window->CurrentFont();
	if (!font || font->lineHeight <= 0)
	{
		return "";
	}
	const CRect client = window->GetClientRect();
	CDynArray<CTextLine> lines;
	const CTextSize size = LayoutText(visual.text.Text(), flags, *font, client.Width(), lines);
	i32 widest = 0;
	for (const CTextLine& line : lines)
	{
		widest = std::max(widest, line.width);
	}
	if (widest > client.Width())
	{
		return "text " + std::to_string(widest) + " pixels wide in " + std::to_string(client.Width());
	}
	// A field a pixel lower than the font's line still shows its one line.
	const i32 shown = (size.height - std::abs(font->shadowY)) / font->lineHeight;
	const i32 room = std::max<i32>(client.Height() / font->lineHeight, 1);
	if (shown > room)
	{
		return std::to_string(shown) + " lines in room for " + std::to_string(room);
	}
	return "";
}

/** The distinct colours of the texels under @p quad (transparent ones aside), at most @p enough counted. */
size_t FitQuadColours(const CScreenQuad& quad, size_t enough)
{
	std::set<u32> colours;
	const CTexture* texture = quad.texture;
	if (!texture || texture->Images.Count() == 0)
	{
		return 0;
	}
	const CTextureImage& image = texture->Images[static_cast<i32>(texture->ImageIndex(quad.frame & 0x7FFFu))];
	if (!image.Pixels || image.Width == 0 || image.Height == 0 || image.Format != TexelFormatRgba)
	{
		return enough;
	}
	const auto texel = [&](float u, float v)
	{
		const u32 x = std::min(static_cast<u32>(std::max(u, 0.0f) * static_cast<float>(image.Width)), image.Width - 1);
		const u32 y =
			std::min(static_cast<u32>(std::max(v, 0.0f) * static_cast<float>(image.Height)), image.Height - 1);
		return image.Pixels[y * image.Width + x];
	};
	for (i32 j = 0; j < 8 && colours.size() < enough; ++j)
	{
		for (i32 i = 0; i < 8; ++i)
		{
			const float u = quad.u0 + (quad.u1 - quad.u0) * (static_cast<float>(i) + 0.5f) / 8.0f;
			const float v = quad.v0 + (quad.v1 - quad.v0) * (static_cast<float>(j) + 0.5f) / 8.0f;
			const u32 c = texel(u, v);
			if ((c >> 24) != 0)
			{
				colours.insert(c);
			}
		}
	}
	return colours.size();
}

/** Whether @p window is a push button that shows neither a caption nor a picture: the middle of its drawn face is one
 * flat colour and no text or model lies on it. */
bool FitIsBlankSquare(CWindow* window)
{
	CButton* button = dynamic_cast<CButton*>(window);
	const u32 kind = button ? (button->state & ButtonKindMask) : 0;
	// Push buttons, and check boxes drawn as push buttons (no label beside them); a button larger than a square of
	// 64 pixels is a frame.
	const bool push =
		kind == ButtonKindPush || kind == ButtonKindDefault || (kind == ButtonKindCheck && !button->label);
	if (!button || !push || button->label || dynamic_cast<CAnimButton*>(window) ||
		(button->GetText() && button->GetText()->Length() != 0) || window->rect.Width() > 64 ||
		window->rect.Height() > 64)
	{
		return false;
	}
	const CWindowVisual& visual = *window->visuals[0];
	if (visual.lookId < 0 || visual.glyphQuads.Count() != 0 || visual.extraQuads.Count() != 0)
	{
		return false;
	}
	// The quad under the middle of the face, the last drawn there.
	const i32 x = (window->rect.left + window->rect.right) / 2;
	const i32 y = (window->rect.top + window->rect.bottom) / 2;
	const CScreenQuad* middle = nullptr;
	for (const CScreenQuad* quad : visual.frameQuads)
	{
		if (x >= quad->left && x < quad->right && y >= quad->top && y < quad->bottom)
		{
			middle = quad;
		}
	}
	return middle && FitQuadColours(*middle, 2) < 2;
}

/** Walks @p window and what it draws inside it as CWindow::Draw does: a window without a visual draws nothing. */
void FitCheckDrawn(CWindow* window, const CRect& screen, std::set<std::string>& findings, const std::string& where)
{
	if (!window || (window->stateFlags & WindowNoVisual) || window->visuals.Count() == 0)
	{
		return;
	}
	const std::string cut = FitCutText(window);
	if (!cut.empty())
	{
		findings.insert(where + ": " + FitDescribe(window, cut));
	}
	if (FitIsBlankSquare(window))
	{
		findings.insert(where + ": " + FitDescribe(window, "an empty square, neither caption nor picture"));
	}
	// Partly on the screen: a window slid away lies wholly beyond its edge, or has only a strip left under the bar.
	const CRect& r = window->rect;
	const CRect shown{std::max(r.left, screen.left), std::max(r.top, screen.top), std::min(r.right, screen.right),
					  std::min(r.bottom, screen.bottom)};
	const CRect bar = Interface.topBar ? Interface.topBar->rect : CRect{};
	const bool underBar = Interface.topBar && window != Interface.topBar && shown.left >= bar.left &&
						  shown.right <= bar.right && shown.top >= bar.top && shown.bottom <= bar.bottom;
	const bool onScreen = shown.right > shown.left && shown.bottom > shown.top && !underBar;
	if (window->visuals[0]->text.Length() != 0 && onScreen &&
		(r.left < screen.left || r.top < screen.top || r.right > screen.right || r.bottom > screen.bottom))
	{
		findings.insert(where + ": " + FitDescribe(window, "beyond the screen's edge"));
	}
	for (i32 i = 0; CWindow* child = window->GetChild(i); ++i)
	{
		FitCheckDrawn(child, screen, findings, where);
	}
}

/** Every tool tip of the screen drawn as it shows beside the pointer, its text measured in the tip's window as
 * FitCutText measures a control's; the tip hides again after. Counts the tips into @p tips. */
void FitCheckToolTips(std::set<std::string>& findings, const std::string& where, std::set<std::string>& tips)
{
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		CToolTip* tip = dynamic_cast<CToolTip*>(TopLevelWindows[i]);
		if (!tip || !tip->IsOpen() || tip->text.Length() == 0)
		{
			continue;
		}
		tips.insert(tip->text.Text());
		const u32 hidden = tip->state & ToolTipHidden;
		tip->state &= ~ToolTipHidden;
		tip->Update();
		const std::string cut = tip->visuals.Count() != 0 ? FitCutText(tip) : "no visual";
		if (!cut.empty())
		{
			const CControl* control = dynamic_cast<CControl*>(tip->window);
			const CCountedString* text = control ? tip->window->GetText() : nullptr;
			findings.insert(
				where + ": tool tip \"" + tip->text.Text() + "\" of " +
				(control ? "control " + std::to_string(control->GetId()) + " \"" + (text ? text->Text() : "") + "\""
						 : std::string("an area")) +
				": " + cut);
		}
		tip->state |= hidden;
		tip->Update();
	}
}

class ScreenTextsTest : public CShippedGameTest
{
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(CShippedGameTest::SetUp());
		shell = std::make_unique<CInterfaceShell>();
		InstallProgramScreens(nullptr);
	}
	void TearDown() override
	{
		SetInterfaceMode(eInterfaceNone, 0);
		shell.reset();
		EXPECT_EQ(CreditsScreen.dialog, nullptr) << "credits still held after the interface's end";
		RemoveInGameDialogs();
		FrontEndHooks = SFrontEndHooks();
		SetNetworkSessionShutdown(nullptr);
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		CShippedGameTest::TearDown();
	}

	/** Frames of the interface, each after a tick of a game that runs: slides come to their ends, and every window
	 * builds its visual. */
	static void RunFrames(i32 frames = 30)
	{
		for (i32 i = 0; i < frames; ++i)
		{
			WorldSemaphore.acquire();
			if (GameMode < eModeFrontEnd)
			{
				(void)GameTick(0);
			}
			UpdateInterfaceFrame(++frame);
			WorldSemaphore.release();
		}
		HandlePendingFrontEndClose();
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			TopLevelWindows[i]->Update();
		}
	}

	/**
	 * Starts a game on @p level without its game thread, ticked by RunFrames instead: the checks drive the interface
	 * from this thread outside the world lock, and a running game thread drops the dialogs closed here from its tick,
	 * so that the two threads would free screen quads and release GUI texture references at once (a texture released
	 * once too often, or never).
	 */
	static i32 StartStillGame(const char* level)
	{
		WorldSemaphore.acquire();
		const i32 started = StartLevelGame(level);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		return started;
	}

	/** Checks what the screen shows now as @p where. */
	void Check(const std::string& where)
	{
		RunFrames();
		const CRect screen{0, 0, Interface.screenWidth, Interface.screenHeight};
		const std::string at = std::to_string(screen.right) + "x" + std::to_string(screen.bottom) + " " + where;
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			// What the query console lists: a side window slid away (under the bar) is not shown.
			CDialog* dialog = TopLevelWindows[i]->IsDialog() ? static_cast<CDialog*>(TopLevelWindows[i]) : nullptr;
			if (!dialog || IsWindowShown(dialog))
			{
				FitCheckDrawn(TopLevelWindows[i], screen, findings, at);
			}
		}
		FitCheckToolTips(findings, at, tips);
		++checked;
	}

	/** The top-level windows now shown, to close what opens after. */
	static std::vector<CWindow*> TopLevel()
	{
		std::vector<CWindow*> out;
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			out.push_back(TopLevelWindows[i]);
		}
		return out;
	}

	/** Closes the dialogs that are not in @p before. */
	static void CloseNewDialogs(const std::vector<CWindow*>& before)
	{
		// One at a time: closing a dialog may take others down with it.
		for (i32 round = 0; round < 16; ++round)
		{
			CDialog* found = nullptr;
			for (i32 i = 0; i < TopLevelWindows.Count() && !found; ++i)
			{
				CDialog* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
				if (dialog && std::find(before.begin(), before.end(), dialog) == before.end() && dialog->IsOpen())
				{
					found = dialog;
				}
			}
			if (!found)
			{
				break;
			}
			found->AddRef();
			(void)found->Close(-1);
			found->Release();
			RunFrames(2);
		}
		RunFrames(5);
	}

	/** Runs @p open, checks the screen as @p where, and closes what opened. */
	void CheckOpened(const std::string& where, const std::function<void()>& open)
	{
		const std::vector<CWindow*> before = TopLevel();
		open();
		Check(where);
		CloseNewDialogs(before);
	}

	/** Selects @p objects as clicks on them do. */
	static void Select(const std::vector<CWorldObject*>& objects)
	{
		WorldSemaphore.acquire();
		(void)GameController->ClearSelection(nullptr);
		for (CWorldObject* object : objects)
		{
			(void)GameController->AddToSelection(object, 0);
		}
		GameController->OnSelectionChanged(0, 0);
		WorldSemaphore.release();
	}

	/** Each page of @p tabs shown in turn and checked. */
	void CheckPages(CTabControl* tabs, const std::string& where)
	{
		for (i32 page = 0; tabs && page < tabs->Count(); ++page)
		{
			(void)tabs->SetCurSel(page);
			Check(where + " page " + std::to_string(page));
		}
	}

	/** The front end's screens: every code with a screen of its own in the program's resources. Escape ends the
	 * credits after their check when @p endCredits is set; else they stay running under the later screens. */
	void CheckFrontEnd(bool endCredits)
	{
		for (i32 code = 0; code < 0xE0; ++code)
		{
			char name[16];
			std::snprintf(name, sizeof name, "DIALOG%02X", code);
			CDialogTemplate screen;
			// A side's group shows the pages of the first group's screens.
			const bool own = LoadDialogTemplate(CResourceName{0, name}, &screen);
			std::snprintf(name, sizeof name, "DIALOG%02X", code & 0x1F);
			const bool shared =
				(code >> 5) >= 1 && (code >> 5) <= 3 && LoadDialogTemplate(CResourceName{0, name}, &screen);
			if (!own && !shared)
			{
				continue;
			}
			(void)ShowFrontEndScreen(code);
			char where[32];
			std::snprintf(where, sizeof where, "front-end screen %02x", code);
			Check(where);
			if (code == 0x99 && endCredits)
			{
				ASSERT_NE(CreditsScreen.clickDialog, nullptr) << where;
				(void)CreditsScreen.clickDialog->SendMessage(DialogKeyDown, 0, 1);
				RunFrames(5);
				EXPECT_EQ(CreditsScreen.dialog, nullptr) << where << ": Escape ends the credits";
			}
		}
	}

	/** The game screen of a game on the sample level, whose player has builders and a tank: the panel's pages, a
	 * builder's and a tank's, the game menu's columns, and the dialogs. */
	void CheckGame()
	{
		ASSERT_EQ(StartStillGame("Sample"), 1);
		SetInterfaceMode(GameMode, 1);
		ASSERT_NE(GameController, nullptr);
		Check("game screen");
		CWorldObject* builder = nullptr;
		CWorldObject* tank = nullptr;
		CLazyList* units = GameController->GetLocalPlayer()->units;
		for (i32 i = 0; CWorldObject* unit = NextLiveObject(units, i); ++i)
		{
			(IsOfClass(unit, eClassBuilder) ? builder : tank) = unit;
		}
		ASSERT_NE(builder, nullptr);
		ASSERT_NE(tank, nullptr);
		(void)SetPanelVisible(1);
		for (const auto& [selection, what] : {std::pair{std::vector<CWorldObject*>{builder}, "a builder"},
											  {std::vector<CWorldObject*>{tank}, "a tank"},
											  {std::vector<CWorldObject*>{builder, tank}, "a builder and a tank"}})
		{
			Select(selection);
			RunFrames();
			CheckPages(GetPanelTabs(), std::string("panel with ") + what);
			CProductionWindow* production = GetProductionWindow();
			CheckPages(production ? production->subTabs : nullptr, std::string("production window of ") + what);
		}
		Select({});
		// The game menu's columns, each opened by a click on its item of the bar.
		CMenuWindow* menu = GameController->GetMenuWindow();
		ASSERT_NE(menu, nullptr);
		for (CMenuItem* item : menu->items)
		{
			if (!(item->menuState & MenuPopup) || !(item->menuState & MenuOpen))
			{
				continue;
			}
			const i32 x = (item->rect.left + item->rect.right) / 2;
			const i32 y = (item->rect.top + item->rect.bottom) / 2;
			(void)DispatchLButtonDown(x, y, 0);
			(void)DispatchLButtonUp(x, y, 0);
			(void)DispatchLButtonClick(x, y, 0);
			Check(std::string("game menu ") + item->text.Text());
			menu->ClosePopups();
		}
		// The dialogs of the keys and the game menu.
		const struct
		{
			i32 command;
			const char* what;
		} keys[] = {{138, "designer"}, {140, "designer's weapon change"},
					{139, "research"}, {141, "alliances"},
					{135, "save"},     {136, "load"}};
		for (const auto& key : keys)
		{
			CheckOpened(key.what,
						[&]
						{
							WorldSemaphore.acquire();
							GameController->ExecuteKeyCommand(key.command, 1);
							GameController->ExecuteKeyCommand(key.command, 0);
							WorldSemaphore.release();
						});
		}
		CheckOpened("options",
					[&]
					{
						OpenOptionsDialog();
						CheckPages(OptionsDialog.tabs, "options");
					});
		CheckOpened("briefing", [&] { (void)ShowBriefingDialog(0); });
		CheckOpened("goals", [&] { (void)ShowBriefingDialog(1); });
		ASSERT_NO_FATAL_FAILURE(CheckCampaignTexts(Interface.screenWidth == FitScreenSizes[0].first));
	}

	/**
	 * The map editor's screen on its first level: each page of its panel without the minimap and beside it (where the
	 * panel is narrower and its pages are laid out anew), every control a page offers there, none over another or
	 * beyond the page, and the objects page's side box showing each side's name.
	 */
	void CheckEditor()
	{
		WorldSemaphore.acquire();
		const i32 started = StartEditor();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		ASSERT_EQ(started, 1);
		SetInterfaceMode(GameMode, 1);
		// The side windows slide by the frames this test counts (the program's count of drawn frames stands still).
		u32 (*const timerFrame)() = InterfaceTimerFrame;
		InterfaceTimerFrame = [] { return frame; };
		(void)SetPanelVisible(1);
		for (const bool map : {false, true})
		{
			(void)SetMapVisible(map ? 1 : 0);
			// The panel slides away, the map in, and the panel, rebuilt beside it, back.
			for (i32 chunk = 0;
				 chunk < 40 && (IsWindowShown(Interface.mapWindow) != map || !IsWindowShown(Interface.panelWindow) ||
								IsWindowSliding(Interface.panelWindow));
				 ++chunk)
			{
				RunFrames(10);
			}
			ASSERT_EQ(IsWindowShown(Interface.mapWindow), map);
			CTabControl* tabs = GetPanelTabs();
			ASSERT_NE(tabs, nullptr);
			const std::string where = map ? "editor beside the minimap" : "editor";
			ASSERT_EQ(tabs->Count(), static_cast<i32>(std::size(EditorPageControls))) << where;
			CheckPages(tabs, where + " panel");
			for (i32 page = 0; page < tabs->Count(); ++page)
			{
				(void)tabs->SetCurSel(page);
				CheckEditorPage(CurrentPanelPage(), EditorPageControls[page], where + " page " + std::to_string(page));
			}
			(void)tabs->SetCurSel(2);
			CComboBox* sides =
				CurrentPanelPage() ? dynamic_cast<CComboBox*>(CurrentPanelPage()->GetControl(1322)) : nullptr;
			ASSERT_NE(sides, nullptr) << where;
			for (i32 side = 0; sides->list && side < sides->list->Count(); ++side)
			{
				(void)sides->SetCurSel(side);
				Check(where + " side " + std::to_string(side));
			}
			(void)sides->SetCurSel(0);
		}
		(void)SetMapVisible(0);
		RunFrames(60);
		InterfaceTimerFrame = timerFrame;
	}

	/** The controls of each editor page, as a player finds them: first and last id of each run of ids. */
	struct SIdRun
	{
		i32 first;
		i32 last;
	};
	static constexpr std::initializer_list<SIdRun> EditorPageControls[] = {
		{{1241, 1247}, {1249, 1256}, {1052, 1053}, {1168, 1168}, {1056, 1056}, {1268, 1269}},
		{{1072, 1082}, {1236, 1236}, {1097, 1097}, {1057, 1057}},
		{{1373, 1373}, {1280, 1282}, {1327, 1327}, {1322, 1323}, {1320, 1320}, {1108, 1111}},
		{{1257, 1266},
		 {1286, 1288},
		 {1311, 1314},
		 {1248, 1248},
		 {1267, 1267},
		 {1238, 1238},
		 {1389, 1389},
		 {1166, 1166},
		 {1325, 1326}},
		{{1209, 1231}, {1239, 1239}, {1316, 1316}, {1324, 1324}},
		{{1305, 1307}, {1317, 1318}, {1302, 1303}, {1321, 1321}},
		{{1308, 1310}},
	};

	/** Each control of @p runs on @p page, wholly inside the page and over no other control. */
	void CheckEditorPage(CDialog* page, std::initializer_list<SIdRun> runs, const std::string& where)
	{
		ASSERT_NE(page, nullptr) << where;
		const CRect area = page->rect;
		const std::string at =
			std::to_string(Interface.screenWidth) + "x" + std::to_string(Interface.screenHeight) + " " + where + ": ";
		for (const SIdRun& run : runs)
		{
			for (i32 id = run.first; id <= run.last; ++id)
			{
				if (!page->GetControl(id))
				{
					findings.insert(at + "no control " + std::to_string(id));
				}
			}
		}
		for (i32 i = 0; i < page->controls.Count(); ++i)
		{
			CControl* control = page->controls[i];
			const CRect& r = control->rect;
			if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
			{
				findings.insert(at + FitDescribe(control, "beyond its page"));
			}
			for (i32 j = 0; j < i; ++j)
			{
				const CRect& o = page->controls[j]->rect;
				// A combo box's list opens over the page: its closed box is what lies among the controls.
				if (r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom &&
					!dynamic_cast<CComboBox*>(control) && !dynamic_cast<CComboBox*>(page->controls[j]))
				{
					findings.insert(at +
									FitDescribe(control, "over control " + std::to_string(page->controls[j]->GetId())));
				}
			}
		}
	}

	/**
	 * The sample campaigns' texts as the program translates them, on the game screen of the sample level: each line a
	 * mission shows in the bar's console (its start, its end, its loss, the demonstration, the second wave), and with
	 * @p briefings each mission's briefing on a page of the briefing dialog (its list wraps a text to its width, so
	 * one screen size shows whether a word is cut).
	 */
	void CheckCampaignTexts(bool briefings)
	{
		CMissionScript* mission = BriefingMission();
		ASSERT_NE(mission, nullptr);
		CLevelMap* level = GameController->GetLocalPlayer()->GetLevelMap();
		const CRect screen{0, 0, Interface.screenWidth, Interface.screenHeight};
		const std::string at = std::to_string(screen.right) + "x" + std::to_string(screen.bottom) + " ";
		const auto endsWith = [](const std::string& key, const char* end)
		{
			const size_t n = std::strlen(end);
			return key.size() >= n && key.compare(key.size() - n, n, end) == 0;
		};
		std::set<std::string> seen;
		for (const auto& [key, english] : SideCampaignTexts())
		{
			CCountedString text;
			(void)TranslateToString(text, key.c_str());
			if (text.Length() == 0 || !seen.insert(text.Text()).second)
			{
				continue;
			}
			if (endsWith(key, "Briefing"))
			{
				if (briefings)
				{
					ASSERT_TRUE(mission->AddBriefing(text));
					CheckOpened("briefing " + key, [] { (void)ShowBriefingDialog(0); });
					mission->briefings.pop_back();
				}
				continue;
			}
			if (!endsWith(key, "Start") && !endsWith(key, "Done") && !endsWith(key, "Lost") && !endsWith(key, "Show") &&
				!endsWith(key, "Wave"))
			{
				continue;
			}
			WorldSemaphore.acquire();
			GameController->SetConsoleText(level, text.Text());
			WorldSemaphore.release();
			// The information bar's controls are numbered from 8456.
			CControl* console = GetBarControl(eBarConsoleControl - 8456);
			ASSERT_NE(console, nullptr);
			console->Update();
			const std::string cut = console->visuals.Count() != 0 ? FitCutText(console) : "";
			if (!cut.empty())
			{
				findings.insert(at + "console line " + key + ": " + FitDescribe(console, cut));
			}
			++campaignLines;
		}
		WorldSemaphore.acquire();
		GameController->SetConsoleText(level, "");
		WorldSemaphore.release();
	}

	std::unique_ptr<CInterfaceShell> shell;
	std::set<std::string> findings;
	/** The distinct tool tip texts measured. */
	std::set<std::string> tips;
	/** The campaigns' console lines measured. */
	i32 campaignLines = 0;
	i32 checked = 0;
	static inline u32 frame = 0;
};
} // namespace

// What it found before they were mended: the bottom bar's level name cut at every size (its room was counted without
// the buttons before it), command buttons narrower than their captions ("Drive to the cell" 116 pixels wide in 47 at
// 640 x 480), the designer's four value lines in room for three at 640 x 480, the network set-up's and the lobby
// log-on's labels ("Players at most", "E-mail address", "Password again") wrapped into a second line they had no room
// for, and the designer's list buttons, the panel's record buttons, every list's scroll buttons and every combo box's
// button drawn as empty squares; then the campaigns' console lines wrapped into a second line the bar's one-line
// field has no room for ("Left-click a tank to select it, then left-click the ground to the north to send it there.").
TEST_F(ScreenTextsTest, EveryTextFitsItsControlOnEveryScreenAtEachSize)
{
	for (const auto& [width, height] : FitScreenSizes)
	{
		SetGameMode(eModeFrontEnd);
		ASSERT_EQ(InitInterface(width, height, "Interface", 0), 1);
		SetInterfaceMode(eInterfaceFrontEnd, 1);
		// The last size's credits run on to the interface's end, which lets go of them.
		ASSERT_NO_FATAL_FAILURE(CheckFrontEnd(width != FitScreenSizes[std::size(FitScreenSizes) - 1].first));
		ASSERT_NO_FATAL_FAILURE(CheckGame());
		ASSERT_NO_FATAL_FAILURE(CheckEditor());
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
	}
	EXPECT_GT(checked, 100);
	EXPECT_GT(tips.size(), 20u) << "the tool tips of the bar, the panel and the dialogs";
	EXPECT_GT(campaignLines, 4 * 20) << "the campaigns' console lines at each size";
	std::string all;
	for (const std::string& finding : findings)
	{
		all += finding + "\n";
	}
	EXPECT_EQ(all, "");
}

// A skirmish on Highlands as the program starts it: the research dialog lists no starting research of another kind of
// game ("Network game start" was offered as a project), and its note says why the money for research is 0 while the
// player has no research centre.
TEST_F(ScreenTextsTest, TheResearchDialogOffersOnlyRealResearchAndSaysWhyItHasNoMoney)
{
	ASSERT_EQ(InitInterface(1024, 768, "Interface", 0), 1);
	for (const char* level : {"Highlands", "Sample"})
	{
		SCOPED_TRACE(level);
		ASSERT_EQ(StartStillGame(level), 1);
		SetInterfaceMode(GameMode, 1);
		ASSERT_NE(GameController, nullptr);
		const CPlayer* player = GameController->GetLocalPlayer()->player;
		const i32 networkStart = FindEntryByName("NetworkStart");
		ASSERT_TRUE(player->technology.availableResearch.Contains(networkStart)) << "the skirmish never grants it";
		WorldSemaphore.acquire();
		GameController->ExecuteKeyCommand(139, 1);
		WorldSemaphore.release();
		auto* research = dynamic_cast<CResearchDialog*>(GameController->openDialog);
		ASSERT_NE(research, nullptr);
		RunFrames(5);
		for (i32 page = 0; page < 4; ++page)
		{
			ASSERT_NE(research->Page(page), nullptr);
			for (const i32 number : research->Page(page)->researchList)
			{
				for (i32 n = 1; n <= 4; ++n)
				{
					EXPECT_NE(number, FindEntryByName(ParameterDatabase.GetSpecialName(n)))
						<< "page " << page << " lists the starting research " << ParameterDatabase.GetSpecialName(n);
				}
			}
		}
		// The first page still offers a research: a player's first click there starts one.
		EXPECT_GT(research->Page(0)->Count(), 0);
		CControl* money = research->GetControl(eResearchMoneyId);
		CControl* note = research->GetControl(eResearchPausedId);
		ASSERT_NE(money, nullptr);
		ASSERT_NE(note, nullptr);
		EXPECT_STREQ(money->GetWindowText(), "0");
		EXPECT_STREQ(note->GetWindowText(), "No research centre yet");
		(void)research->Close(-1);
		RunFrames(5);
	}
}
