/*
 * Builds sample GUI data for each test, runs a dialog on it and turns simple calls into the mouse
 * and key events that the window manager dispatches. What the controls do comes back in two ways:
 * a dialog callback and a sound hook append to global logs, and the drawing helpers read the first
 * visual of a window. The logs and the callback's answer are shared by all tests, so SetUp resets
 * them. RunTemplate has to come before any lookup of a control, since it sets `dialog`.
 */
#include "ControlFixture.h"

#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"

#include <SDL.h>

std::vector<SControlMessage> ControlMessages;
i32 ControlAnswer = 1;
std::vector<i32> ControlSounds;

namespace
{
void RecordControlSound(i32 index)
{
	ControlSounds.push_back(index);
}

i32 LogControlMessage(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// Timer and init messages go to the default procedure, so they neither fill the log nor get a
	// test's ControlAnswer of 0.
	if (type == DialogTimer || type == DialogInit)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	ControlMessages.push_back({type, id, parameter});
	return ControlAnswer;
}
} // namespace

CDialogItemTemplate ControlItem(u16 classId, u32 style, i16 x, i16 y, i16 cx, i16 cy, u32 id, const char* text,
								const char* className)
{
	CDialogItemTemplate item;
	// A class name wins over the class id, so an item never carries both.
	item.classId = *className ? static_cast<u16>(eControlClassNone) : classId;
	item.className = className;
	item.style = style;
	item.x = x;
	item.y = y;
	item.cx = cx;
	item.cy = cy;
	item.id = id;
	item.text.text = text;
	return item;
}

u32 PointParameter(i32 x, i32 y)
{
	// `x` must lie within 0 to 65535, or its upper bits would run into `y`. The point (3, 2) gives
	// 0x20003.
	return (static_cast<u32>(y) << 16) | static_cast<u32>(x);
}

std::vector<SControlMessage> MessagesOf(u32 type)
{
	std::vector<SControlMessage> found;
	for (const SControlMessage& message : ControlMessages)
	{
		if (message.type == type)
		{
			found.push_back(message);
		}
	}
	return found;
}

void ControlFixture::SetUp()
{
	CFileSystemFixture::SetUp();
	CDataSet data(DataRoot());
	// The samples have to be in the data set before BuildDefault, and the built file has to exist
	// before LoadGuiDataFile reads it.
	AddTextureSamples(data);
	AddGuiSamples(data);
	BuildDefault();
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	GuiScreenWidth = 640;
	GuiScreenHeight = 480;
	CreateTranslationTable();
	ControlMessages.clear();
	ControlAnswer = 1;
	ControlSounds.clear();
	DialogPlaySound = &RecordControlSound;
	PointerX = 0;
	PointerY = 0;
	// The clipboard belongs to the video layer.
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
}

void ControlFixture::TearDown()
{
	// The hook goes first, so closing the windows cannot add to the sound log.
	DialogPlaySound = nullptr;
	(void)ShutdownWindowManager();
	SetFocusWindow(nullptr, 0);
	DestroyTranslationTable();
	ReleaseTextureHoldList();
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
	CFileSystemFixture::TearDown();
}

CDialog* ControlFixture::RunTemplate(const std::vector<CDialogItemTemplate>& items, i16 cx, i16 cy)
{
	CDialogTemplate dialogTemplate;
	dialogTemplate.style = 0x10000000;
	dialogTemplate.cx = cx;
	dialogTemplate.cy = cy;
	dialogTemplate.caption = "Controls";
	dialogTemplate.items = items;
	CDialog* made = new CDialog;
	EXPECT_EQ(made->CreateFromTemplate(dialogTemplate, nullptr), 1);
	EXPECT_EQ(made->Run(LogControlMessage, 0, 0, 0), 1);
	made->Release(); // the window manager holds it
	dialog = made;
	// Drops whatever creation and start-up logged, so a test sees only the answers to its own
	// input.
	ControlMessages.clear();
	return made;
}

void ControlFixture::Press(i32 x, i32 y, u32 keys)
{
	// The pointer globals count in eighths of a pixel, so x = 10 is stored as 80. They are set
	// before the dispatch so that handlers reading them agree with the event.
	PointerX = x * 8;
	PointerY = y * 8;
	(void)DispatchLButtonDown(x, y, keys);
}

void ControlFixture::Release(i32 x, i32 y, u32 keys)
{
	PointerX = x * 8;
	PointerY = y * 8;
	(void)DispatchLButtonUp(x, y, keys);
}

void ControlFixture::Click(i32 x, i32 y, u32 keys)
{
	Press(x, y, keys);
	Release(x, y, keys);
	(void)DispatchLButtonClick(x, y, keys);
}

void ControlFixture::ClickCentre(const CWindow* window, u32 keys)
{
	Click((window->rect.left + window->rect.right) / 2, (window->rect.top + window->rect.bottom) / 2, keys);
}

void ControlFixture::Move(i32 x, i32 y, u32 keys)
{
	PointerX = x * 8;
	PointerY = y * 8;
	(void)DispatchMouseMove(x, y, keys);
}

void ControlFixture::Type(u32 scan, u32 character, u32 modifiers)
{
	(void)DispatchKeyDown(scan | (character << 8), modifiers);
	(void)DispatchKeyUp(scan, modifiers);
}

void ControlFixture::TypeText(const char* text)
{
	for (const char* c = text; *c; ++c)
	{
		// The cast to u8 stops a negative char from spreading sign bits over the key word once it
		// is shifted.
		Type(0x1E, static_cast<u8>(*c));
	}
}

i32 ControlFixture::DrawnLook(CWindow* window)
{
	if (!window || (window->stateFlags & WindowNoVisual) || window->visuals.Count() == 0)
	{
		return -1;
	}
	return window->visuals[0]->lookId;
}

std::string ControlFixture::DrawnText(CWindow* window)
{
	if (DrawnLook(window) < 0)
	{
		return "";
	}
	return window->visuals[0]->text.Text();
}

void ControlFixture::SetLookSound(const CWindow* window, i32 entryId, i32 sound)
{
	ASSERT_NE(window->lookTable, nullptr);
	CLookEntry* entry = window->lookTable->Find(entryId);
	ASSERT_NE(entry, nullptr) << "look entry " << entryId;
	ASSERT_GE(entry->properties.Count(), 2);
	// An index is valid only below Count, so sound 3 needs four names.
	while (GuiSoundNames.Count() <= sound)
	{
		GuiSoundNames.Add(CCountedString("sound"));
	}
	// The entry is changed in place, so any other window that points to the same look table gets
	// the sound too.
	entry->properties[1] = static_cast<u32>(sound);
}
