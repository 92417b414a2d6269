// Menus on the sample GUI data: built from the program's menu resources, bar and column layout, tracking with the
// mouse and keys, choosing, closing, failed layouts.

#include "gui/Menu.h"

#include "GuiTestWindows.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/WindowManager.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
struct SMenuMessage
{
	u32 type;
	i32 id;
	bool operator==(const SMenuMessage&) const = default;
};

std::vector<SMenuMessage> menuMessages;

i32 LogMenuMessage(CMenuWindow*, u32 type, i32 id, u32)
{
	menuMessages.push_back({type, id});
	return 1;
}

class Menus : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		BuildDefault();
		ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
		GuiScreenWidth = 640;
		GuiScreenHeight = 480;
		menuMessages.clear();
		// Bar: "Game" with Load, Save, a separator, Options (checkable) and End; "Help" as a plain item.
		root = new CMenuWindow;
		game = new CMenuWindow;
		ASSERT_EQ(game->AddItem(-1, 0, 101, nullptr, "Load"), 1);
		ASSERT_EQ(game->AddItem(-1, 0, 102, nullptr, "Save"), 1);
		ASSERT_EQ(game->AddItem(-1, MenuItemSeparator, 0, nullptr, nullptr), 1);
		ASSERT_EQ(game->AddItem(-1, MenuItemBarBreak, 103, nullptr, "Options"), 1);
		ASSERT_EQ(game->AddItem(-1, 0, 104, nullptr, "End"), 1);
		ASSERT_EQ(game->AddItem(9, 0, 105, nullptr, "Past the end"), 0);
		ASSERT_EQ(root->AddItem(-1, MenuItemPopup, 0, game, "Game"), 1);
		ASSERT_EQ(root->AddItem(-1, 0, 200, nullptr, "Help"), 1);
	}
	void TearDown() override
	{
		(void)root->Remove();
		game->Release();
		(void)ShutdownWindowManager();
		SetFocusWindow(nullptr, 0);
		ReleaseTextureHoldList();
		CFileSystemFixture::TearDown();
	}

	static void Down(const CWindow* at)
	{
		(void)DispatchLButtonDown((at->rect.left + at->rect.right) / 2, (at->rect.top + at->rect.bottom) / 2, 0);
	}
	static void Move(const CWindow* at)
	{
		(void)DispatchMouseMove((at->rect.left + at->rect.right) / 2, (at->rect.top + at->rect.bottom) / 2, 0);
	}
	static void Up(const CWindow* at)
	{
		(void)DispatchLButtonUp((at->rect.left + at->rect.right) / 2, (at->rect.top + at->rect.bottom) / 2, 0);
	}
	/** Opens the bar at the top left and opens the "Game" popup with a press and a move. */
	void OpenGame()
	{
		CRect rect = {0, 0, 640, 0};
		ASSERT_EQ(root->Open(rect, LogMenuMessage, 0, 7), 1);
		Down(game);
		Move(game);
	}

	CMenuWindow* root = nullptr;
	CMenuWindow* game = nullptr;
};

TEST_F(Menus, BarAndColumnLayout)
{
	CRect rect = {0, 0, 640, 0};
	ASSERT_EQ(root->Open(rect, LogMenuMessage, 0, 7), 1);
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuOpened, 0}}));
	EXPECT_EQ(rect.bottom, 16) << "the caller's rectangle ends below the bar";
	EXPECT_EQ(rect.right, 300);
	EXPECT_EQ(game->rect.left, 0);
	EXPECT_EQ(game->rect.right, 100);
	EXPECT_EQ(root->items[1]->rect.left, 200) << "bar items 200 pixels apart";
	// The popup's column hangs below its bar item, as wide as it, its items hidden until it opens.
	const CMenuItem* load = game->items[0];
	const CMenuItem* save = game->items[1];
	const CMenuItem* options = game->items[3];
	EXPECT_EQ(load->rect.top, 16);
	EXPECT_EQ(load->rect.left, 0);
	EXPECT_EQ(load->rect.right, 100);
	EXPECT_EQ(save->rect.top, 32);
	EXPECT_EQ(options->rect.top, 48) << "a separator takes no room";
	EXPECT_EQ(load->menuState & (MenuGroupTop | MenuGroupBottom), MenuGroupTop);
	EXPECT_EQ(save->menuState & (MenuGroupTop | MenuGroupBottom), MenuGroupBottom) << "before the separator";
	EXPECT_EQ(options->menuState & (MenuGroupTop | MenuGroupBottom), MenuGroupTop) << "after the separator";
	EXPECT_NE(load->menuState & MenuHidden, 0u);
	EXPECT_EQ(game->items[2]->menuState & MenuOpen, 0u) << "a separator makes no window";
	EXPECT_EQ(TopLevelWindows.Count(), 6) << "two bar items and four popup items";
	EXPECT_EQ(CRefHolder<CMenuWindow>(new CMenuWindow)->parentMenu, nullptr);
	EXPECT_EQ(game->Open(rect, nullptr, 0, 0), 0) << "only a root opens";
}

TEST_F(Menus, ChoosingAnItemSendsItsCommandOnce)
{
	OpenGame();
	CMenuItem* save = game->items[1];
	EXPECT_EQ(save->menuState & MenuHidden, 0u) << "the popup opened on the move over its item";
	Move(save);
	EXPECT_NE(save->menuState & MenuHighlighted, 0u);
	EXPECT_NE(game->menuState & MenuHighlighted, 0u) << "the path to the item is highlighted";
	Down(save);
	Up(save);
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuOpened, 0}, {MenuCommand, 102}}));
	EXPECT_NE(save->menuState & MenuHidden, 0u) << "choosing closes the popups";
	EXPECT_EQ(save->menuState & MenuHighlighted, 0u);
	EXPECT_EQ(game->menuState & (MenuHidden | MenuHighlighted), 0u) << "the bar stays, unhighlighted";
	EXPECT_EQ(FocusWindow, nullptr);

	// A checkable item toggles on every choice; the popup's own title sends nothing.
	for (u32 expected : {MenuChecked, 0u})
	{
		menuMessages.clear();
		Down(game);
		Move(game);
		CMenuItem* options = game->items[3];
		Move(options);
		Down(options);
		Up(options);
		EXPECT_EQ(options->menuState & MenuChecked, expected);
		EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuCommand, 103}}));
	}
	menuMessages.clear();
	Down(game);
	Move(game);
	Up(game);
	EXPECT_TRUE(menuMessages.empty());
}

TEST_F(Menus, PressOutsideClosesThePopupsOnce)
{
	OpenGame();
	menuMessages.clear();
	(void)DispatchLButtonDown(500, 400, 0);
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuClosed, 0}}));
	EXPECT_NE(game->items[0]->menuState & MenuHidden, 0u);
	EXPECT_EQ(game->menuState & MenuHidden, 0u) << "a bar's own items stay";
	EXPECT_EQ(FocusWindow, nullptr);
}

TEST_F(Menus, ColumnNearTheBottomOpensUpwards)
{
	CRect rect = {0, 480, 640, 480};
	ASSERT_EQ(root->Open(rect, LogMenuMessage, 2, 0), 1) << "a bar along the bottom, growing upwards";
	EXPECT_EQ(game->rect.bottom, 480);
	EXPECT_EQ(game->items[4]->rect.bottom, game->rect.top) << "the column ends on top of its bar item";
	EXPECT_LT(game->items[0]->rect.top, game->items[4]->rect.top) << "the first item stays on top";
}

TEST_F(Menus, FailedLayoutLeavesNoWindowListed)
{
	// A pop-up root at the right edge of a screen too narrow for its column on either side.
	GuiScreenWidth = 120;
	CRect rect = {60, 10, 60, 10};
	EXPECT_EQ(root->Open(rect, LogMenuMessage, 8, 0), 0);
	EXPECT_EQ(TopLevelWindows.Count(), 0);
	EXPECT_TRUE(menuMessages.empty());
	for (CMenuItem* item : game->items)
	{
		EXPECT_EQ(item->menuState & MenuOpen, 0u);
	}
}

TEST_F(Menus, GameAndEditorMenusFromTheResources)
{
	// One popup per resource; 0 stands for a separator.
	const struct
	{
		u16 resource;
		const char* title;
		std::vector<i32> ids;
	} menus[] = {
		{8192, "translateMenuGameMain", {8193, 8194, 8196, 0, 40360, 8200, 8201, 0, 8202}},
		{8193, "translateMenuGameMain", {8193, 8194, 8196, 0, 8199, 0, 40360, 8201, 0, 8202}},
		{8194, "translateMenuGameMain", {8199, 0, 8201, 0, 8202}},
		{8195, "translateMenuGameMain", {8193, 8194, 8196, 0, 8200, 8201, 0, 8202}},
		{126, "translateMenuEditorMain", {40352, 40353, 40324, 40359, 0, 40355, 8201, 0, 8202}},
	};
	for (const auto& expected : menus)
	{
		// Remove takes the menu's items down and releases its only reference.
		CMenuWindow* menu = new CMenuWindow;
		ASSERT_EQ(menu->BuildFromResource(expected.resource), 1) << expected.resource;
		ASSERT_EQ(menu->items.Count(), 1) << expected.resource;
		const CMenuItem* title = menu->items[0];
		ASSERT_NE(title->menuState & MenuPopup, 0u);
		EXPECT_STREQ(title->text.Text(), expected.title) << "a key without translation shows as it stands";
		EXPECT_EQ(title->commandId, -1);
		const CMenuWindow* popup = static_cast<const CMenuWindow*>(title);
		std::vector<i32> ids;
		for (const CMenuItem* item : popup->items)
		{
			EXPECT_EQ(item->parentMenu, popup);
			ids.push_back((item->menuState & MenuSeparator) ? 0 : item->commandId);
		}
		EXPECT_EQ(ids, expected.ids) << expected.resource;
		(void)menu->Remove();
	}

	// Building again replaces the items; a missing resource leaves the menu empty.
	ASSERT_EQ(root->BuildFromResource(8194), 1);
	ASSERT_EQ(root->BuildFromResource(8194), 1);
	EXPECT_EQ(root->items.Count(), 1);
	EXPECT_EQ(root->BuildFromResource(9999), 0);
	EXPECT_EQ(root->items.Count(), 0);
}

TEST_F(Menus, BuiltMenuOpensAndChooses)
{
	ASSERT_EQ(root->BuildFromResource(8194), 1);
	CRect rect = {0, 0, 640, 0};
	ASSERT_EQ(root->Open(rect, LogMenuMessage, 0, 0), 1);
	CMenuWindow* main = static_cast<CMenuWindow*>(root->items[0]);
	Down(main);
	Move(main);
	CMenuItem* end = main->items[4];
	EXPECT_EQ(end->menuState & MenuGroupTop, MenuGroupTop) << "after a separator";
	Move(end);
	Down(end);
	Up(end);
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuOpened, 0}, {MenuCommand, 8202}}));
}

TEST_F(Menus, TrackedMenuHoldsTheKeys)
{
	// A window below the menu that takes every key while nothing holds the focus.
	CRefHolder<TestWindow> below(new TestWindow("below"));
	below->takesKeys = 1;
	ASSERT_EQ(below->Create(CRect{0, 100, 200, 200}, nullptr), 1);
	AddTopLevelWindow(below.Get());
	OpenGame();
	ASSERT_EQ(FocusWindow, game) << "the press made the menu the focus window";
	WindowCalls.clear();
	// Keys go to the tracked menu alone, which takes none of them: the menu stays as it was.
	for (u32 key : {0x1Cu, 0x01u, 0xC8u, 0x1Eu})
	{
		EXPECT_EQ(DispatchKeyDown(key, 0), 0) << key;
		EXPECT_EQ(DispatchKeyUp(key, 0), 0) << key;
	}
	EXPECT_TRUE(WindowCalls.empty()) << "no key reached the window below";
	EXPECT_EQ(game->items[0]->menuState & MenuHidden, 0u) << "the popup stays open";
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuOpened, 0}}));

	// The mouse still works the menu; once a choice has closed it, keys reach the window below again.
	Move(game->items[1]);
	Down(game->items[1]);
	Up(game->items[1]);
	EXPECT_EQ(menuMessages, (std::vector<SMenuMessage>{{MenuOpened, 0}, {MenuCommand, 102}}));
	EXPECT_EQ(FocusWindow, nullptr);
	EXPECT_EQ(DispatchKeyDown(0x1C, 0), 1);
	EXPECT_EQ(WindowCalls, (std::vector<std::string>{"below:keydown"}));
	RemoveTopLevelWindow(below.Get());
}
} // namespace
