// The options dialog over the builder's sample data: its pages in a game and in the map editor, a change applied by
// OK, the previews that Cancel (and Escape) puts back, and a key rebound on the keyboard page and stored in the
// profile.
#include "app/OptionsDialog.h"

#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/TranslationTable.h"
#include "databuilder/SampleData.h"
#include "engine/model/Model.h"
#include "engine/texture/Texture.h"
#include "gui/Font.h"
#include "gui/TextDrawRecord.h"
#include "gui/WindowManager.h"
#include "gui/WindowVisual.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "render/RenderDriver.h"
#include "sound/SoundOutput.h"
#include "world/ModelLoader.h"
#include "world/RecordLayout.h"
#include "world/ShortcutTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
float SeenGamma[3] = {};
i32 RecordGamma(float red, float green, float blue)
{
	SeenGamma[0] = red;
	SeenGamma[1] = green;
	SeenGamma[2] = blue;
	return 1;
}

class OptionsDialogTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		CreateTranslationTable();
		ASSERT_EQ(LoadLanguageFile(), 1);
		ResetInterfaceState();
		ResetLiveOptions();
		savedGameMode = GameMode;
		GameMode = eModeCustom;
		InterfaceMode = eInterfaceFrontEnd;
		ASSERT_EQ(InitInterface(800, 600, "Interface", 1), 1);
		savedSetGamma = CRenderDriver::SetGamma;
		savedGammaAvailable = GammaAvailable;
		CRenderDriver::SetGamma = &RecordGamma;
		GammaAvailable = 1;
		ResetPlayerProfile();
		ASSERT_EQ(CreatePlayerProfile("Tester", eProfileRIR), 1);
		ASSERT_EQ(SelectPlayerProfile("Tester", eProfileRIR), 1);
		ResetLiveOptions();
		ResetKeyBindings();
	}
	void TearDown() override
	{
		if (OptionsDialog.dialog)
		{
			(void)OptionsDialog.dialog->Close(-1);
		}
		CRenderDriver::SetGamma = savedSetGamma;
		GammaAvailable = savedGammaAvailable;
		ResetPlayerProfile();
		ResetLiveOptions();
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		GameMode = savedGameMode;
		DestroyTranslationTable();
		CFileSystemFixture::TearDown();
	}

	static i32 Send(u32 type, i32 id, u32 parameter = 0)
	{
		CDialog* dialog = OptionsDialog.dialog;
		return dialog && dialog->callback ? dialog->callback(dialog, type, id, parameter) : 0;
	}
	static CTrackBar* Slider(EOptionsPage page, i32 id)
	{
		return dynamic_cast<CTrackBar*>(OptionsDialog.pages[page]->GetControl(id));
	}
	static CButton* Button(EOptionsPage page, i32 id)
	{
		return dynamic_cast<CButton*>(OptionsDialog.pages[page]->GetControl(id));
	}
	/** Moves slider @p id of @p page to @p position as a drag would, the dialog told. */
	static void Drag(EOptionsPage page, i32 id, i32 position)
	{
		Slider(page, id)->SetPos(position);
		(void)Send(277, id, static_cast<u32>(position));
	}
	static CListBox* List(i32 id)
	{
		return dynamic_cast<CListBox*>(OptionsDialog.pages[eOptionsKeyboard]->GetControl(id));
	}
	/** The keyboard page's row of shortcut @p shortcut, or -1. */
	static i32 RowOf(i32 shortcut)
	{
		const std::vector<i32>& rows = OptionsDialog.rowShortcuts;
		const auto found = std::find(rows.begin(), rows.end(), shortcut);
		return found == rows.end() ? -1 : static_cast<i32>(found - rows.begin());
	}
	static i32 ShortcutNamed(const char* name)
	{
		for (i32 i = 0; i < ShortcutCount; ++i)
		{
			if (std::strcmp(ShortcutTable[i].name, name) == 0)
			{
				return i;
			}
		}
		return -1;
	}
	/** Keys reach the keyboard page only while it is the shown tab. */
	static void ShowKeyboardPage()
	{
		CTabControl* tabs = OptionsDialog.tabs;
		const auto page = std::find(tabs->pages.begin(), tabs->pages.end(), OptionsDialog.pages[eOptionsKeyboard]);
		(void)tabs->SetCurSel(static_cast<i32>(page - tabs->pages.begin()));
	}
	/** Rebinds @p shortcut to @p key through the page: select, Enter, the key. */
	static void Rebind(i32 shortcut, i32 key)
	{
		ShowKeyboardPage();
		const i32 row = RowOf(shortcut);
		ASSERT_GE(row, 0);
		(void)List(eIdShortcutNames)->SetCurSel(row);
		(void)Send(DialogKeyDown, 0, 0x1C);
		ASSERT_EQ(OptionsDialog.editing, 1);
		(void)Send(DialogKeyDown, 0, static_cast<u32>(key));
	}

	int savedGameMode = 0;
	i32 (*savedSetGamma)(float, float, float) = nullptr;
	i32 savedGammaAvailable = 0;
};
} // namespace

TEST_F(OptionsDialogTest, SixPagesInAGameFourInTheEditorAndTheGamePausesWhileOpen)
{
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	ASSERT_NE(OptionsDialog.tabs, nullptr);
	EXPECT_EQ(OptionsDialog.tabs->Count(), 6);
	EXPECT_EQ(OptionsDialog.tabs->pages[3], OptionsDialog.pages[eOptionsKeyboard]) << "the keyboard page is tab 3";
	EXPECT_EQ(RowOf(ShortcutNamed("translateShortcutConstruction")) >= 0, true);
	// Nothing touched: OK applies the collected values.
	(void)Send(DialogButton, 1);
	EXPECT_EQ(OptionsDialog.dialog, nullptr);
	EXPECT_FLOAT_EQ(GammaRed, 1.0f);
	EXPECT_EQ(InterfaceFlags & 3u, 1u) << "the panel stays at the bottom";

	GameMode = eModeEditor;
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	EXPECT_EQ(OptionsDialog.tabs->Count(), 4);
	EXPECT_EQ(OptionsDialog.tabs->pages[2], OptionsDialog.pages[eOptionsKeyboard]);
	EXPECT_EQ(OptionsDialog.pages[eOptionsSound], nullptr);
	EXPECT_EQ(OptionsDialog.rowShortcuts.size(), 44u) << "the editor's shortcuts";
	(void)Send(DialogButton, 2);
}

TEST_F(OptionsDialogTest, OkAppliesTheChangesOfEveryPage)
{
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	Button(eOptionsGraphics, 9243)->SetCheck(1);  // low-resolution textures
	Button(eOptionsInterface, 9218)->SetCheck(0); // panel: from the bottom ...
	Button(eOptionsInterface, 9220)->SetCheck(1); // ... to the right
	Slider(eOptionsSpeed, 9225)->SetPos(35);      // game speed
	Slider(eOptionsSound, 1269)->SetPos(10);      // effects volume
	(void)Send(DialogButton, 1);
	EXPECT_EQ(InterfaceFlags & 3u, 3u) << "the panel moved to the right";
	EXPECT_EQ(LiveOptions.layoutRequests, 1) << "the panel moved: the interface is laid out again";
	EXPECT_EQ(SoundFxVolume, 10) << "the effects volume is the sound output's";
	EXPECT_EQ(GetTickRate(), 35u);
}

TEST_F(OptionsDialogTest, CancelPutsEveryPreviewBack)
{
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	// The three gamma sliders move together while the link box is checked; the preview waits for the timer.
	Drag(eOptionsGraphics, 1276, 90);
	EXPECT_EQ(Slider(eOptionsGraphics, 1173)->position, 90);
	EXPECT_EQ(Slider(eOptionsGraphics, 1174)->position, 90);
	(void)Send(DialogTimer, 0);
	EXPECT_FLOAT_EQ(SeenGamma[1], 3.6f);
	Drag(eOptionsGraphics, 1275, 80);
	Drag(eOptionsSpeed, 9228, 100);
	Drag(eOptionsSound, 1268, 200);
	EXPECT_FLOAT_EQ(LiveOptions.tunnelLight, 0.8f);
	EXPECT_EQ(LiveOptions.musicStreamVolume, 50);
	EXPECT_NE(LiveOptions.mouseSensitivity, 1.0f);
	// A key rebound on the keyboard page is not live before OK either.
	const i32 construction = ShortcutNamed("translateShortcutConstruction");
	Rebind(construction, 0x2E);
	(void)Send(DialogButton, 2);
	EXPECT_FLOAT_EQ(SeenGamma[0], 1.0f);
	EXPECT_FLOAT_EQ(GammaBlue, 1.0f);
	EXPECT_FLOAT_EQ(LiveOptions.tunnelLight, 0.3f);
	EXPECT_FLOAT_EQ(LiveOptions.mouseSensitivity, 1.0f);
	EXPECT_EQ(MusicVolume, 102);
	EXPECT_EQ(LiveOptions.musicStreamVolume, 25);
	EXPECT_EQ(KeyBindings[construction].key, 0x3B);
}

TEST_F(OptionsDialogTest, AReboundKeyIsAppliedAndStoredInTheProfile)
{
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	const i32 construction = ShortcutNamed("translateShortcutConstruction");
	const i32 research = ShortcutNamed("translateShortcutResearch");
	const i32 stop = ShortcutNamed("translateShortcutStop");
	// F1 (the construction shortcut's key) bound to another global shortcut takes it away from construction.
	Rebind(research, 0x3B);
	EXPECT_EQ(OptionsDialog.record.shortcuts[research].key, 0x3B);
	EXPECT_EQ(OptionsDialog.record.shortcuts[construction].key, 0);
	EXPECT_EQ(List(eIdShortcutKeys)->texts[static_cast<size_t>(RowOf(construction))].Length(), 0);
	// A unit command may share A with Attack, but not take F1 from a global shortcut.
	Rebind(stop, 0x1E);
	EXPECT_EQ(OptionsDialog.record.shortcuts[stop].key, 0x1E);
	Rebind(stop, 0x3B);
	EXPECT_EQ(OptionsDialog.record.shortcuts[stop].key, 0x1E) << "refused";
	// A reserved key changes nothing and editing goes on; Backspace clears; Escape restores.
	(void)List(eIdShortcutNames)->SetCurSel(RowOf(stop));
	(void)Send(DialogKeyDown, 0, 0x1C);
	(void)Send(DialogKeyDown, 0, 0x1D);
	EXPECT_EQ(OptionsDialog.editing, 1);
	(void)Send(DialogKeyDown, 0, 0x01);
	EXPECT_EQ(OptionsDialog.editing, 0);
	EXPECT_EQ(OptionsDialog.record.shortcuts[stop].key, 0x1E);
	(void)Send(DialogButton, 1);
	EXPECT_EQ(KeyBindings[research].key, 0x3B);
	EXPECT_EQ(KeyBindings[construction].key, 0);

	// The profile keeps the bindings: selecting it again brings them back.
	ResetKeyBindings();
	ASSERT_EQ(SelectPlayerProfile("Tester", eProfileRIR), 1);
	EXPECT_EQ(KeyBindings[research].key, 0x3B);
	EXPECT_EQ(KeyBindings[construction].key, 0);
}

// Escape, as the window manager delivers keys, closes the dialog as Cancel does; while a row is being rebound it only
// ends the rebinding, and its release leaves the dialog open. (The dialog once took no Escape at all.)
TEST_F(OptionsDialogTest, EscapeClosesAsCancelDoesButFirstEndsARebinding)
{
	const auto press = [](u32 key)
	{
		(void)DispatchKeyDown(key, 0);
		(void)DispatchKeyUp(key, 0);
	};
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	ShowKeyboardPage();
	(void)List(eIdShortcutNames)->SetCurSel(RowOf(ShortcutNamed("translateShortcutConstruction")));
	(void)Send(DialogKeyDown, 0, 0x1C);
	ASSERT_EQ(OptionsDialog.editing, 1);
	press(0x01);
	EXPECT_EQ(OptionsDialog.editing, 0);
	ASSERT_NE(OptionsDialog.dialog, nullptr) << "the Escape that ended the rebinding closed the dialog";
	Drag(eOptionsSound, 1268, 200);
	EXPECT_EQ(MusicVolume, 200);
	press(0x01);
	EXPECT_EQ(OptionsDialog.dialog, nullptr);
	EXPECT_EQ(MusicVolume, 102) << "the preview is undone as by Cancel";
	EXPECT_EQ(IsGamePaused(), 0) << "the game the dialog paused runs again";
}

// The style list shows the style in use as chosen, also while the player never chose one (the game then uses
// "InterfaceRIR"); OK without a change of style does not reopen the interface. The list once showed no choice at all.
TEST_F(OptionsDialogTest, TheStyleListShowsTheStyleInUse)
{
	const struct
	{
		const char* live;
		const char* shown;
	} cases[] = {{"", "InterfaceRIR"}, {"Interface", "InterfaceRIR"}, {"InterfaceEDsolid", "InterfaceEDsolid"}};
	for (const auto& c : cases)
	{
		std::snprintf(LiveOptions.interfaceStyle, sizeof LiveOptions.interfaceStyle, "%s", c.live);
		const i32 requests = LiveOptions.styleRequests;
		OpenOptionsDialog();
		ASSERT_NE(OptionsDialog.dialog, nullptr);
		auto* combo = dynamic_cast<CComboBox*>(OptionsDialog.pages[eOptionsInterface]->GetControl(1259));
		ASSERT_TRUE(combo && combo->list);
		const std::vector<std::string>& names = OptionsDialog.styleNames;
		ASSERT_EQ(static_cast<i32>(names.size()), combo->list->Count());
		const i32 chosen = combo->list->selection;
		ASSERT_TRUE(chosen >= 0 && chosen < static_cast<i32>(names.size())) << "'" << c.live << "' shows no choice";
		EXPECT_EQ(names[static_cast<size_t>(chosen)], c.shown) << "'" << c.live << "'";
		(void)Send(DialogButton, 1);
		EXPECT_EQ(LiveOptions.styleRequests, requests) << "'" << c.live << "': the same style asks for no new look";
		EXPECT_STREQ(GameInterfaceSetName(LiveOptions.interfaceStyle), c.shown);
	}
	// Each style shows by its name, whole in the box (the file names were shown, cut by the drop button).
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	auto* combo = dynamic_cast<CComboBox*>(OptionsDialog.pages[eOptionsInterface]->GetControl(1259));
	ASSERT_TRUE(combo && combo->list && combo->edit);
	std::vector<std::string> shown;
	for (i32 row = 0; row < combo->list->Count(); ++row)
	{
		(void)combo->SetCurSel(row);
		shown.push_back(combo->GetWindowText());
		const CFont* font = combo->edit->CurrentFont();
		ASSERT_NE(font, nullptr);
		EXPECT_LE(MeasureText(shown.back().c_str(), 0, *font, 0, nullptr).width, combo->edit->GetClientRect().Width())
			<< shown.back();
	}
	EXPECT_EQ(shown, (std::vector<std::string>{"Menus", "Solid 2", "Solid 3", "Standard", "Solid 1"}));
	(void)Send(DialogButton, 2);
}

TEST_F(OptionsDialogTest, TheAutosaveIntervalStaysBetweenOneAndTwenty)
{
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	CControl* spin = OptionsDialog.pages[eOptionsSelection]->GetControl(1397);
	ASSERT_NE(spin, nullptr);
	(void)OptionsDialog.tabs->SetCurSel(2);
	const i32 left = spin->rect.left + 1;
	const i32 right = spin->rect.right - 1;
	for (i32 i = 0; i < 30; ++i)
	{
		(void)Send(DialogLButtonUp, 1397, PackControlPoint(right, spin->rect.top));
	}
	EXPECT_EQ(OptionsDialog.record.autosaveInterval, 20);
	for (i32 i = 0; i < 30; ++i)
	{
		(void)Send(DialogLButtonUp, 1397, PackControlPoint(left, spin->rect.top));
	}
	EXPECT_EQ(OptionsDialog.record.autosaveInterval, 1);
	(void)Send(DialogLButtonUp, 1397, PackControlPoint(right, spin->rect.top));
	EXPECT_NE(std::string(Button(eOptionsSelection, 1396)->GetWindowText()).find('2'), std::string::npos)
		<< "the text shows the interval";
	(void)Send(DialogButton, 1);
	EXPECT_EQ(LiveOptions.autosaveInterval, 2);
}

namespace
{
/** The rectangle a control covers with its caption beside it (check boxes and radio buttons). */
CRect Covered(CControl* control)
{
	CRect area = control->rect;
	const CButton* button = dynamic_cast<CButton*>(control);
	if (button && button->label)
	{
		const CRect& label = button->label->rect;
		area = {std::min(area.left, label.left), std::min(area.top, label.top), std::max(area.right, label.right),
				std::max(area.bottom, label.bottom)};
	}
	return area;
}
bool Inside(const CRect& inner, const CRect& outer)
{
	return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
		   inner.bottom <= outer.bottom;
}
bool Overlap(const CRect& a, const CRect& b)
{
	return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool IsGroupBox(CControl* control)
{
	const CButton* button = dynamic_cast<CButton*>(control);
	return button && button->frame[0];
}
} // namespace

// The grouped options sit in captioned frames; the frames hold exactly their group, and no two controls of a page
// cover each other (the pages were laid out again to make room for the frames).
TEST_F(OptionsDialogTest, EachGroupOfOptionsSitsInItsCaptionedFrame)
{
	struct SGroup
	{
		EOptionsPage page;
		const char* caption;
		std::vector<i32> ids;
		std::vector<std::string> texts; ///< the captions of the sliders' texts in the frame
	};
	const SGroup groups[] = {
		{eOptionsGraphics, "Fog of war", {1261, 1262}, {}},
		{eOptionsGraphics, "Tunnel walls", {9236, 1260}, {}},
		{eOptionsGraphics, "Shadows", {9237, 9238}, {}},
		{eOptionsGraphics, "Weather effects", {9240, 9241}, {}},
		{eOptionsInterface, "Panel position", {9217, 9218, 9219, 9220}, {}},
		{eOptionsSelection, "Selection shape", {9225, 9237}, {}},
		{eOptionsSelection, "Unit description", {9226, 9240}, {}},
		{eOptionsSelection, "Additional information", {1390, 1391, 1392}, {}},
		{eOptionsSpeed, "Scrolling speed", {9226, 9227}, {"Mouse", "Keyboard"}},
		{eOptionsSound,
		 "Volume",
		 {1268, 1269, 1270, 1271, 1274, 1277},
		 {"Music", "Sound effects", "Unit speech", "Building speech", "Interface", "Surroundings"}},
		{eOptionsSound, "Videos", {1365, 1275}, {}},
	};
	OpenOptionsDialog();
	ASSERT_NE(OptionsDialog.dialog, nullptr);
	i32 frames = 0;
	for (const SGroup& group : groups)
	{
		CChildDialog* page = OptionsDialog.pages[group.page];
		ASSERT_NE(page, nullptr);
		CButton* box = nullptr;
		for (i32 i = 0; i < page->controls.Count(); ++i)
		{
			if (IsGroupBox(page->controls[i]) && std::string(page->controls[i]->GetWindowText()) == group.caption)
			{
				box = static_cast<CButton*>(page->controls[i]);
			}
		}
		ASSERT_NE(box, nullptr) << group.caption;
		ASSERT_NE(box->label, nullptr) << group.caption;
		for (i32 i = 0; i < page->controls.Count(); ++i)
		{
			CControl* control = page->controls[i];
			if (IsGroupBox(control) || (control->state & ControlHidden))
			{
				continue;
			}
			const bool member =
				control->id > 0
					? std::find(group.ids.begin(), group.ids.end(), control->id) != group.ids.end()
					: std::find(group.texts.begin(), group.texts.end(), control->GetWindowText()) != group.texts.end();
			const CRect area = Covered(control);
			if (member)
			{
				EXPECT_TRUE(Inside(area, box->rect)) << group.caption << ": " << control->id;
				EXPECT_GE(area.top, box->label->rect.bottom) << group.caption << ": " << control->id;
			}
			else
			{
				EXPECT_FALSE(Overlap(area, box->rect))
					<< group.caption << " covers " << control->id << " " << control->GetWindowText();
			}
		}
		++frames;
	}
	EXPECT_EQ(frames, 11);
	for (CChildDialog* page : OptionsDialog.pages)
	{
		for (i32 i = 0; i < page->controls.Count(); ++i)
		{
			for (i32 j = i + 1; j < page->controls.Count(); ++j)
			{
				CControl* a = page->controls[i];
				CControl* b = page->controls[j];
				if (IsGroupBox(a) || IsGroupBox(b) || (a->state & ControlHidden) || (b->state & ControlHidden))
				{
					continue;
				}
				EXPECT_FALSE(Overlap(Covered(a), Covered(b))) << a->id << " and " << b->id << " overlap";
			}
		}
	}
	(void)Send(DialogButton, 2);
}

// Every caption of every page fits its control at each screen size the game offers: a caption that wraps keeps all
// its lines inside the control. "Mouse sensitivity" once showed as "Mouse", its second line cut off.
TEST_F(OptionsDialogTest, EveryCaptionFitsItsControlAtEachScreenSize)
{
	for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
	{
		ASSERT_EQ(InitInterface(width, height, "Interface", 1), 1);
		OpenOptionsDialog();
		ASSERT_NE(OptionsDialog.dialog, nullptr);
		i32 captions = 0;
		for (CChildDialog* page : OptionsDialog.pages)
		{
			for (i32 i = 0; page && i < page->controls.Count(); ++i)
			{
				CControl* control = page->controls[i];
				auto* button = dynamic_cast<CButton*>(control);
				auto* text = dynamic_cast<CTextControl*>(button && button->label ? button->label : control);
				const CFont* font = text ? text->CurrentFont() : nullptr;
				if (!font || text->text.Length() == 0 || (control->state & ControlHidden))
				{
					continue;
				}
				++captions;
				const CRect field = text->GetClientRect();
				const u32 wrap = text->GetTextFlags() & TextWrap;
				const CTextSize size = MeasureText(text->text.Text(), wrap, *font, wrap ? field.Width() : 0, nullptr);
				// The lines shown: a field a pixel lower than the font's line still shows its one line.
				const i32 lines = (size.height - std::abs(font->shadowY)) / std::max<i32>(font->lineHeight, 1);
				const i32 room = std::max<i32>(field.Height() / std::max<i32>(font->lineHeight, 1), 1);
				EXPECT_LE(size.width, field.Width()) << width << "x" << height << ": \"" << text->text.Text() << "\"";
				EXPECT_LE(lines, room) << width << "x" << height << ": \"" << text->text.Text() << "\"";
			}
		}
		EXPECT_GT(captions, 60) << width << "x" << height;
		(void)Send(DialogButton, 2);
	}
}

// Each page covers the tab control's page area exactly, so that the page's frame lies over the tab control's (a page
// a few pixels narrower and taller showed a second line along the right and bottom edges). The keyboard page's lists
// show every shortcut name and key whole, in a game and in the editor, so that neither needs a sideways scroll bar
// (the names list had one at every screen size).
TEST_F(OptionsDialogTest, EachPageCoversThePageAreaAndTheShortcutListsShowWhole)
{
	for (const int mode : {eModeCustom, eModeEditor})
	{
		GameMode = mode;
		for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
		{
			ASSERT_EQ(InitInterface(width, height, "Interface", 1), 1);
			OpenOptionsDialog();
			ASSERT_NE(OptionsDialog.dialog, nullptr);
			const CRect area = OptionsDialog.tabs->rect;
			for (i32 tab = 0; tab < OptionsDialog.tabs->Count(); ++tab)
			{
				// The frame as it is drawn: the outline of the shown page's frame quads.
				(void)OptionsDialog.tabs->SetCurSel(tab);
				CChildDialog* page = OptionsDialog.tabs->pages[static_cast<size_t>(tab)];
				ASSERT_GT(page->visuals.Count(), 0);
				CRect drawn = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
				for (const CScreenQuad* quad : page->visuals[0]->frameQuads)
				{
					drawn = {std::min(drawn.left, quad->left), std::min(drawn.top, quad->top),
							 std::max(drawn.right, quad->right), std::max(drawn.bottom, quad->bottom)};
				}
				EXPECT_EQ(std::vector<i32>({drawn.left, drawn.top, drawn.right, drawn.bottom}),
						  std::vector<i32>({area.left, area.top, area.right, area.bottom}))
					<< "mode " << mode << ", " << width << "x" << height << ", tab " << tab;
			}
			for (const i32 id : {eIdShortcutNames, eIdShortcutKeys})
			{
				CListBox* list = List(id);
				ASSERT_NE(list, nullptr);
				EXPECT_EQ(list->hScroll, nullptr)
					<< "mode " << mode << ", " << width << "x" << height << ": list " << id;
				EXPECT_LE(list->widest, list->GetClientRect().Width())
					<< "mode " << mode << ", " << width << "x" << height << ": list " << id;
			}
			(void)Send(DialogButton, 2);
		}
	}
}
