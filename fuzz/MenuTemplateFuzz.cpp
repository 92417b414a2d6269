// Fuzz target: menu templates (RT_MENU), the bytes of one resource. Read in both forms as the menu builder gets them;
// an accepted template is walked to its deepest popup and every item text is converted as the desktop layer does.

#include "platform/DialogTemplate.h"
#include "platform/MenuTemplate.h"

#include <cstdint>

namespace
{
u32 WalkMenu(const std::vector<CMenuTemplateItem>& items)
{
	u32 count = 0;
	for (const CMenuTemplateItem& item : items)
	{
		(void)Windows1252ToUtf8(item.text.c_str());
		count += 1 + WalkMenu(item.items);
	}
	return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	CMenuTemplate menu;
	if (size <= UINT32_MAX && ParseMenuTemplate(data, static_cast<u32>(size), &menu))
	{
		(void)WalkMenu(menu.items);
	}
	return 0;
}
