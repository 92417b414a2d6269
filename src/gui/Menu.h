/** @file
 * Menus: `CMenuItem`, one small window per item with a translated text and a command id, and `CMenuWindow`, a menu
 * whose items are items or nested menus. The root lays out as a bar or as a pop-up column; popups open as columns
 * beside or below their item; choosing an item reports its command id to the root's callback. Every item window is
 * a top-level window of the window manager while the menu is open.
 *
 * Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefArray.h"
#include "gui/Window.h"

#include <vector>

struct CMenuTemplateItem;

class CMenuWindow;

/** Item state bits. */
constexpr u32 MenuDisabled = 0x1;
constexpr u32 MenuHighlighted = 0x2;
constexpr u32 MenuCheckable = 0x4;
constexpr u32 MenuChecked = 0x8;
constexpr u32 MenuBeside = 0x8; ///< on a popup: its column opens beside its item
constexpr u32 MenuGroupTop = 0x10;
constexpr u32 MenuGroupBottom = 0x20;
constexpr u32 MenuLookMask = 0x3FFF;
constexpr u32 MenuHidden = 0x4000;
constexpr u32 MenuOpen = 0x8000;
constexpr u32 MenuPopup = 0x10000;
constexpr u32 MenuSeparator = 0x20000;

/** Item flags of `CMenuWindow::AddItem`. */
constexpr u32 MenuItemGrayed = 0x3;
constexpr u32 MenuItemChecked = 0x8;
constexpr u32 MenuItemPopup = 0x10;
constexpr u32 MenuItemBarBreak = 0x20;
constexpr u32 MenuItemSeparator = 0x800;

/** Messages to the root's callback. */
constexpr u32 MenuOpened = 1;
constexpr u32 MenuClosed = 16;
constexpr u32 MenuCommand = 273;

/** The callback: (root menu, type, id, parameter) → result. */
typedef i32 (*MenuProc)(CMenuWindow* menu, u32 type, i32 id, u32 parameter);

class CMenuItem : public CWindow
{
public:
	i32 Close() override;
	void Draw(u32 flags) override;
	i32 GetLookId() override { return (menuState & MenuHidden) ? -1 : static_cast<i32>(menuState & MenuLookMask); }
	const CCountedString* GetText() override { return &text; }
	u32 GetTextFlags() override { return 0x5; }
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 SetFocus(i32 on) override;

	/** Takes an open item out of the window manager, then releases one reference; 1. */
	virtual i32 Remove();
	/** Places the item in @p box with the state bits of @p flags (null table: look table 1) and lists it; 1 or 0. */
	virtual i32 Place(CRect& box, u32 flags, CLookTable* table);
	/** Highlights the path from @p item up to the root. */
	virtual void Highlight(CMenuItem* item);
	/** Clears the highlight of this item and of its ancestors below @p stop. */
	virtual void Unhighlight(CMenuItem* stop);

	/** The root of the tree. */
	CMenuWindow* Root();

	u32 menuState = 0;
	CCountedString text;
	i32 commandId = -1;
	CMenuWindow* parentMenu = nullptr;

protected:
	void SetHighlight(bool on);
};

class CMenuWindow : public CMenuItem
{
public:
	~CMenuWindow() override;
	i32 Remove() override;
	i32 Place(CRect& box, u32 flags, CLookTable* table) override;
	void Highlight(CMenuItem* item) override;
	void Unhighlight(CMenuItem* stop) override;

	/** Replaces the items by those of a menu template's level (@p items), popups built as nested menus; 1. */
	i32 BuildFromMenu(const std::vector<CMenuTemplateItem>& items);
	/** Reads the module's menu resource @p id and builds from it; 0 (and no items) when it is missing or damaged. */
	i32 BuildFromResource(u16 id);
	/** Inserts a leaf (command @p id) or @p popup at @p position (-1 appends); 0 for a position past the end. */
	i32 AddItem(i32 position, u32 flags, i32 id, CMenuWindow* popup, const char* textKey);
	/** Opens a root: lays it out in @p rect (bar, or a column with flag 8) and sends message 1; 0 for a popup. */
	i32 Open(CRect& rect, MenuProc proc, u32 flags, u32 parameter);
	/** The item of the tree under the point, or null. */
	CMenuItem* ItemFromPoint(i32 x, i32 y);
	/** Hides the items of every popup of the tree (and the root's own when it is a pop-up column). */
	void ClosePopups();
	/** Clears the hidden bits of this menu's items. */
	void ShowItems();
	/** Sends a message to the root's callback. */
	i32 Notify(u32 type, i32 id, u32 parameter);
	/** Makes @p item (or null) the active item, with a counted reference. */
	void SetActive(CMenuItem* item);

	CRefArray<CMenuItem> items;
	MenuProc callback = nullptr;
	u32 openWord = 0;
	CMenuItem* activeItem = nullptr;
	/** The look table and rectangle the menu was laid out with. */
	CLookTable* menuTable = nullptr;
	CRect menuRect;

private:
	/** Takes every item down and drops it, last to first. */
	void RemoveItems();
	i32 PlaceBar(CRect& rect, u32 flags, CLookTable* table);
	i32 PlaceColumn(const CRect& rect, u32 flags, CLookTable* table);
};

/** The default callback: answers 1. */
i32 DefaultMenuProc(CMenuWindow* menu, u32 type, i32 id, u32 parameter);
