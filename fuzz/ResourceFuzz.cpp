// Fuzz target: compiled resources (.res) and the dialog and menu templates in them. The input becomes the module's
// resources, as the embedded bytes are at start-up; then every entry the walker finds is looked up again by type, name
// and language, and read as the program reads its kind: strings of a string table by id, the version block, and dialog
// and menu templates of both forms with every control's text converted and its rectangle turned into pixels.

#include "platform/DialogTemplate.h"
#include "platform/MenuTemplate.h"
#include "platform/Resources.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void ReadDialog(const CDialogTemplate& dialog)
{
	const CDialogBaseUnits base = MakeDialogBaseUnits(1300, 16);
	(void)Windows1252ToUtf8(dialog.caption.c_str());
	(void)Windows1252ToUtf8(dialog.faceName.c_str());
	for (const CDialogItemTemplate& item : dialog.items)
	{
		(void)Windows1252ToUtf8(item.text.text.c_str());
		(void)DialogUnitsToPixelsX(item.x, base);
		(void)DialogUnitsToPixelsY(item.y, base);
		(void)DialogUnitsToPixelsX(item.cx, base);
		(void)DialogUnitsToPixelsY(item.cy, base);
		(void)dialog.FindItem(item.id);
	}
}

void ReadEntry(const CResourceEntry& entry)
{
	std::string typeText;
	std::string nameText;
	CResourceName type = MakeIntResource(entry.typeId);
	CResourceName name = MakeIntResource(entry.nameId);
	if (!entry.typeIsId)
	{
		typeText = Utf16ToWindows1252(entry.typeName.data(), entry.typeName.size());
		type.text = typeText.c_str();
	}
	if (!entry.nameIsId)
	{
		nameText = Utf16ToWindows1252(entry.nameText.data(), entry.nameText.size());
		name.text = nameText.c_str();
	}
	const u8* data = nullptr;
	u32 size = 0;
	(void)FindModuleResource(type, name, &data, &size, entry.language);
	if (!entry.typeIsId)
	{
		return;
	}
	switch (entry.typeId)
	{
	case RT_DIALOG:
	{
		CDialogTemplate dialog;
		if (ParseDialogTemplate(entry.data, entry.size, &dialog))
		{
			ReadDialog(dialog);
		}
		if (LoadDialogTemplate(name, &dialog))
		{
			ReadDialog(dialog);
		}
		break;
	}
	case RT_MENU:
	{
		CMenuTemplate menu;
		(void)ParseMenuTemplate(entry.data, entry.size, &menu);
		(void)LoadMenuTemplate(name, &menu);
		break;
	}
	case RT_STRING:
		// Table n holds the strings 16 (n - 1) .. 16 (n - 1) + 15.
		if (entry.nameIsId)
		{
			for (u32 id = (entry.nameId - 1u) * 16u, last = id + 16; id <= last; id++)
			{
				char buffer[64];
				LoadStringA(id, buffer, sizeof(buffer));
				std::string text;
				LoadResourceString(id, &text);
			}
		}
		break;
	case RT_VERSION:
	{
		CVersionInfo info;
		if (ParseVersionInfo(entry.data, entry.size, &info))
		{
			(void)info.FindString("ProductName");
		}
		GetModuleVersionInfo(&info);
		break;
	}
	default:
		break;
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	SetModuleResources(data, static_cast<u32>(size));
	const CResourceFile& file = ModuleResources();
	for (const CResourceEntry& entry : file.Entries())
	{
		ReadEntry(entry);
	}
	SetModuleResources(nullptr, 0);
	return 0;
}
