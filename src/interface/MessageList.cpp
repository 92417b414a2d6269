#include "interface/MessageList.h"

#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Control.h"
#include "interface/Interface.h"
#include "interface/LiveOptions.h"
#include "platform/Terminal.h"
#include "world/TakeOutAt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
CMessageList* GlobalMessageList = nullptr;

/** The profile's settings live in the options (the profile and the options dialog set them there); a value below 1
 * counts as 1. */
i32 MaximumLinesSetting()
{
	return LiveOptions.messageLines < 1 ? 1 : LiveOptions.messageLines;
}

/** Message lines: static texts without id, one line high, in look table 50. */
constexpr u32 LineStyle = 0x90800000;
constexpr i32 LineId = 0xFFFF;

void CloseLineWindow(CStatic* line)
{
	if (!line)
	{
		return;
	}
	if (CDialog* owner = GlobalMessageList ? GlobalMessageList->window : nullptr)
	{
		(void)owner->RemoveControl(line);
	}
	line->Release();
}

/** The top of entry @p index in the message window @p window. */
i32 EntryTop(const CDialog* window, i32 index, i32 maximum)
{
	bool down = true;
	(void)GetMessageWindowRect(&down);
	const i32 f = MessageLineHeight();
	const CRect& r = window->rect;
	return down ? r.bottom + f * (index + 1) : r.top - 2 * f - f * (maximum - 1 - index) - f;
}
} // namespace

CMessageList::~CMessageList()
{
	for (CStatic* line : windows)
	{
		if (line)
		{
			line->Release();
		}
	}
}

void CreateMessageList()
{
	DestroyMessageList();
	GlobalMessageList = new CMessageList();
	GlobalMessageList->maximumLines = MaximumLinesSetting();
}

void DestroyMessageList()
{
	CMessageList* list = GlobalMessageList;
	if (list)
	{
		EmptyMessageList();
	}
	GlobalMessageList = nullptr;
	delete list;
}

CMessageList* GetMessageList()
{
	return GlobalMessageList;
}

void EmptyMessageList()
{
	while (GlobalMessageList && GlobalMessageList->Count() > 0)
	{
		DropOldestMessage();
	}
}

void SetMessageListSettings(i32 maximumLines, i32 removalPeriod)
{
	LiveOptions.messageLines = maximumLines < 1 ? 1 : maximumLines;
	LiveOptions.messagePeriod = removalPeriod < 1 ? 1 : removalPeriod;
	if (GlobalMessageList)
	{
		GlobalMessageList->maximumLines = MaximumLinesSetting();
	}
}

void ResetMessageListSettings()
{
	SetMessageListSettings(1, 8);
}

i32 GetMessageRemovalPeriod()
{
	return LiveOptions.messagePeriod < 1 ? 1 : LiveOptions.messagePeriod;
}

i32 MessageLineHeight()
{
	const CFont* font = LookTableFont(GetLookTable(50));
	return font ? font->lineHeight + std::abs(font->shadowY) : 12;
}

int AddInterfaceMessage(const char* text)
{
	if (!text)
	{
		text = "";
	}
	if (!GlobalMessageList)
	{
		// Until the interface has its message window, messages are not lost: they go to standard error, where a
		// coloured player name shows without its colour tags.
		PrintTerminalLine(TextWithoutColourTags(text).Text());
		return 0;
	}
	CMessageList& list = *GlobalMessageList;
	// A maximum below 1 (set directly) counts as 1: the new line needs a slot.
	const i32 maximum = list.maximumLines < 1 ? 1 : list.maximumLines;
	while (list.Count() > 0 && list.Count() >= maximum)
	{
		DropOldestMessage();
	}
	// The new line goes to the far slot, with empty entries in front of it while the list is shorter.
	list.padding += maximum - 1 - list.Count();
	list.lines.Add(CCountedString(text));
	CStatic* line = nullptr;
	if (CDialog* window = list.window)
	{
		const i32 top = EntryTop(window, maximum - 1, maximum);
		line = new CStatic;
		if (!line->Create(window, {window->rect.left, top, window->rect.right, top + MessageLineHeight()}, LineStyle,
						  LineId, text, GetLookTable(50), ControlPixelLayout))
		{
			line->Release();
			line = nullptr;
		}
	}
	list.windows.push_back(line);
	return 1;
}

void DropOldestMessage()
{
	if (!GlobalMessageList || GlobalMessageList->Count() == 0)
	{
		return;
	}
	CMessageList& list = *GlobalMessageList;
	if (list.padding > 0)
	{
		--list.padding;
	}
	else
	{
		CStringArray& lines = list.lines;
		TakeOutAt(lines, 0);
		CStatic* oldest = list.windows.front();
		list.windows.erase(list.windows.begin());
		CloseLineWindow(oldest);
	}
	const i32 f = MessageLineHeight();
	for (CStatic* line : list.windows)
	{
		if (line)
		{
			(void)line->MoveBy(0, -f);
		}
	}
}
