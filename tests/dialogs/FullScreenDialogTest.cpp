#include "dialogs/FullScreenDialog.h"

#include "app/Session.h"
#include "gui/Dialog.h"
#include "interface/Interface.h"

#include <gtest/gtest.h>

namespace
{

/** One layout: the shell's flags, the game mode, whether a production window exists, and the expected corner. */
struct FreeAreaCase
{
	u32 flags;
	i32 gameMode;
	bool production;
	i32 x, y;
};

} // namespace

// Screen 800 x 600: a bar 40 high at the top (or bottom), a panel 200 across, a production window 60 across.
TEST(FullScreenDialog, CentresInTheAreaTheGameScreenWindowsLeaveFree)
{
	const FreeAreaCase cases[] = {
		{0x00, 0, false, 350, 300}, // bar at the top only
		{0x08, 0, false, 350, 260}, // bar at the bottom
		{0x13, 0, false, 250, 300}, // panel on the right
		{0x12, 0, false, 450, 300}, // panel on the left
		{0x31, 0, true, 350, 170},  // panel below, the production window above it (bit 2 clear)
		{0x33, 0, true, 220, 300},  // panel on the right: the production window beside it leaves its left side
		{0x35, 4, true, 650, 200},  // front-end modes put the production window at the side (bit 2: after it)
		{0x10, 0, false, 350, 400}, // panel at the top
	};
	const i32 savedMode = GameMode;
	const u32 savedFlags = InterfaceFlags;
	CDialog bar, panel, production;
	for (const FreeAreaCase& c : cases)
	{
		SCOPED_TRACE(c.flags);
		InterfaceFlags = c.flags;
		GameMode = c.gameMode;
		Interface.screenWidth = 800;
		Interface.screenHeight = 600;
		bar.rect = (c.flags & 8) ? CRect{0, 560, 800, 600} : CRect{0, 0, 800, 40};
		switch (c.flags & 3)
		{
		case 0:
			panel.rect = {0, 40, 800, 240};
			break;
		case 1:
			panel.rect = {0, 400, 800, 600};
			break;
		case 2:
			panel.rect = {0, 40, 200, 600};
			break;
		default:
			panel.rect = {600, 40, 800, 600};
			break;
		}
		production.rect = (c.flags & 3) <= 1 && c.gameMode < 4 ? CRect{0, 340, 800, 400} : CRect{540, 40, 600, 600};
		Interface.topBar = &bar;
		Interface.panelWindow = &panel;
		Interface.productionWindow = c.production ? &production : nullptr;
		i32 x = 0, y = 0;
		CenterInFreeScreenArea(100, 40, x, y);
		EXPECT_EQ(x, c.x);
		EXPECT_EQ(y, c.y);
	}
	// A window taller than the free area (a save dialog at 1024 x 768 under a panel below): its top stays on the
	// screen, and one larger than the screen starts at its corner.
	InterfaceFlags = 0x11;
	GameMode = 0;
	panel.rect = {0, 400, 800, 600};
	Interface.productionWindow = nullptr;
	i32 x = 0, y = 0;
	CenterInFreeScreenArea(100, 500, x, y);
	EXPECT_EQ(y, 0);
	CenterInFreeScreenArea(900, 700, x, y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	Interface.topBar = Interface.panelWindow = Interface.productionWindow = nullptr;
	GameMode = savedMode;
	InterfaceFlags = savedFlags;
}
