/** @file
 * Menu templates of the compiled resources (RT_MENU): the reader of the two template forms, the plain one (version 0)
 * and the extended one (version 1), into one tree of items with the type, state, id, popup and text of each.
 *
 * Both forms give the same item fields: a plain template's flag word is split into its type bits (separator, bar
 * break) and state bits (grayed, disabled, checked), and its separators (an item with flags, id and text all empty)
 * get the separator type, as the platform's menu functions report them. Texts are the program's 8-bit text
 * (Windows-1252, '?' for characters the code page lacks), cut to 260 bytes like the platform's item texts.
 *
 * Reading never goes past the bytes given; a damaged template, or one nested deeper than MenuTemplateMaxDepth, is
 * refused whole. Thread-safe: no state.
 */
#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Item type bits. */
constexpr u32 MenuTypeMenuBarBreak = 0x20;
constexpr u32 MenuTypeSeparator = 0x800;
/** Item state bits. */
constexpr u32 MenuStateGrayed = 0x3; ///< grayed and disabled both set both bits
constexpr u32 MenuStateChecked = 0x8;

/** Deepest nesting of popups that a template may have. */
constexpr i32 MenuTemplateMaxDepth = 16;
/** Longest item text kept, in bytes. */
constexpr size_t MenuTemplateMaxText = 260;

/** One item of a menu template: a command, a separator, or a popup with items of its own. */
struct CMenuTemplateItem
{
	u32 type = 0;
	u32 state = 0;
	u32 id = 0; ///< 16 bits in a plain template; 0 for a plain popup
	bool isPopup = false;
	std::string text;
	std::vector<CMenuTemplateItem> items; ///< a popup's items
};

/** A menu template: the items of the top level. */
struct CMenuTemplate
{
	bool extended = false;
	std::vector<CMenuTemplateItem> items;
};

/**
 * Reads a menu template of either form from @p size bytes at @p data (the resource's bytes).
 * @return false when the bytes end inside the template, the version is unknown, or popups nest too deep (@p out is
 *         then left empty).
 */
[[nodiscard]] bool ParseMenuTemplate(const u8* data, u32 size, CMenuTemplate* out);

/**
 * Reads the module's menu template @p name (RT_MENU).
 * @return false when the module has no such menu or it is damaged.
 */
[[nodiscard]] bool LoadMenuTemplate(CResourceName name, CMenuTemplate* out);
