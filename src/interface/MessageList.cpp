#include "interface/MessageList.h"

#include <cstdio>
#include <cstring>

namespace
{
CMessageList* GlobalMessageList = nullptr;
} // namespace

void CreateMessageList()
{
	DestroyMessageList();
	GlobalMessageList = new CMessageList();
}

void DestroyMessageList()
{
	CMessageList* list = GlobalMessageList;
	GlobalMessageList = nullptr;
	delete list;
}

CMessageList* GetMessageList()
{
	return GlobalMessageList;
}

int AddInterfaceMessage(const char* text)
{
	if (!text)
	{
		text = "";
	}
	if (!GlobalMessageList)
	{
		// Until the interface has its message window, messages are not lost: they go to standard output.
		std::size_t length = std::strlen(text);
		std::fwrite(text, 1, length, stdout);
		if (length == 0 || text[length - 1] != '\n')
		{
			std::fputc('\n', stdout);
		}
		std::fflush(stdout);
		return 0;
	}
	CStringArray& lines = GlobalMessageList->lines;
	while (lines.Count() > 0 && lines.Count() >= GlobalMessageList->maximumLines)
	{
		DropOldestMessage();
	}
	lines.Add(CCountedString(text));
	return 1;
}

void DropOldestMessage()
{
	if (!GlobalMessageList || GlobalMessageList->lines.Count() == 0)
	{
		return;
	}
	CStringArray& lines = GlobalMessageList->lines;
	for (i32 i = 1; i < lines.Count(); ++i)
	{
		lines[i - 1] = lines[i];
	}
	lines.SetSize(lines.Count() - 1, -1, 1);
}
