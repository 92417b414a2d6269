/** @file
 * Dialog templates of the compiled resources: the reader of the two template forms (the plain template and the
 * extended one that starts with version 1 and the signature 0xFFFF) and the conversion of dialog units to pixels.
 *
 * Texts are given back as the program's 8-bit text (Windows-1252, '?' for characters the code page lacks), like the
 * other texts of the resources layer. Reading never goes past the bytes given; a damaged template is refused whole.
 * Thread-safe: no state.
 */
#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Window and dialog style bits that the template readers and builders look at. */
constexpr u32 DialogStyleSetFont = 0x00000040; ///< the template carries a font
constexpr u32 DialogStyleModalFrame = 0x00000080;
constexpr u32 DialogStyleShellFont = 0x00000048; ///< the font bits of an extended template
constexpr u32 WindowStyleCaption = 0x00C00000;
constexpr u32 WindowStyleSysMenu = 0x00080000;
constexpr u32 WindowStyleVisible = 0x10000000;
constexpr u32 WindowStyleDisabled = 0x08000000;
constexpr u32 WindowStyleGroup = 0x00020000;
constexpr u32 WindowStyleTabStop = 0x00010000;

/** Predefined control classes, as the template names them by number. */
enum EDialogControlClass : u16
{
	eControlClassNone = 0, ///< named by text (see CDialogItemTemplate::className)
	eControlClassButton = 0x0080,
	eControlClassEdit = 0x0081,
	eControlClassStatic = 0x0082,
	eControlClassListBox = 0x0083,
	eControlClassScrollBar = 0x0084,
	eControlClassComboBox = 0x0085,
};

/** Button kinds: the low four bits of a button's style. */
constexpr u32 ButtonStyleTypeMask = 0x0000000F;
constexpr u32 ButtonStylePush = 0;
constexpr u32 ButtonStyleDefaultPush = 1;
constexpr u32 ButtonStyleCheckBox = 2;
constexpr u32 ButtonStyleAutoCheckBox = 3;
constexpr u32 ButtonStyleRadio = 4;
constexpr u32 ButtonStyleThreeState = 5;
constexpr u32 ButtonStyleAutoThreeState = 6;
constexpr u32 ButtonStyleGroupBox = 7;
constexpr u32 ButtonStyleAutoRadio = 9;

/** List box styles. */
constexpr u32 ListBoxStyleNotify = 0x0001;
constexpr u32 ListBoxStyleSort = 0x0002;

/** Static text alignment: the low two bits of a static control's style. */
constexpr u32 StaticStyleAlignMask = 0x00000003;
constexpr u32 StaticStyleLeft = 0;
constexpr u32 StaticStyleCenter = 1;
constexpr u32 StaticStyleRight = 2;

/** A name-or-number field of a template (menu, class, control text). */
struct CDialogNameField
{
	bool isId = false; ///< the field is a number (id), else a text (text, possibly empty)
	u16 id = 0;
	std::string text;
};

/** One control of a dialog template. Positions and sizes are in dialog units. */
struct CDialogItemTemplate
{
	u32 helpId = 0; ///< extended templates only
	u32 exStyle = 0;
	u32 style = 0;
	i16 x = 0;
	i16 y = 0;
	i16 cx = 0;
	i16 cy = 0;
	u32 id = 0;                      ///< 16 bits in a plain template
	u16 classId = eControlClassNone; ///< a predefined class, or eControlClassNone with className
	std::string className;           ///< the class named by text; empty for a predefined class
	CDialogNameField text;           ///< the control's text, or a resource number (icons, bitmaps)
	std::vector<u8> creationData;    ///< the bytes of creation data that follow the control
};

/** A dialog template. Positions and sizes are in dialog units. */
struct CDialogTemplate
{
	bool extended = false; ///< read from an extended template
	u32 helpId = 0;
	u32 exStyle = 0;
	u32 style = 0;
	i16 x = 0;
	i16 y = 0;
	i16 cx = 0;
	i16 cy = 0;
	CDialogNameField menu;
	CDialogNameField windowClass;
	std::string caption;
	bool hasFont = false; ///< style holds DialogStyleSetFont (the fields below are set)
	u16 pointSize = 0;
	u16 weight = 0; ///< extended templates only (0 in a plain one)
	u8 italic = 0;  ///< extended templates only
	u8 charSet = 0; ///< extended templates only
	std::string faceName;
	std::vector<CDialogItemTemplate> items;

	/** The control with @p id, or null. */
	[[nodiscard]] const CDialogItemTemplate* FindItem(u32 id) const;
};

/**
 * Reads a dialog template of either form from @p size bytes at @p data (the resource's bytes, which start 4-byte
 * aligned: the fields of every control start on a 4-byte boundary counted from @p data).
 * @return false when the bytes end inside the template or it is damaged (@p out is then left empty).
 */
[[nodiscard]] bool ParseDialogTemplate(const u8* data, u32 size, CDialogTemplate* out);

/**
 * Reads the module's dialog template @p name (RT_DIALOG).
 * @return false when the module has no such dialog or it is damaged.
 */
[[nodiscard]] bool LoadDialogTemplate(CResourceName name, CDialogTemplate* out);

/**
 * The dialog base units of a font: the average width of the 52 letters A-Z and a-z, rounded as the platform does
 * ((sum / 26 + 1) / 2), and the font's line height in pixels. A dialog unit is a quarter of the base width across and
 * an eighth of the base height down.
 */
struct CDialogBaseUnits
{
	i32 x = 0;
	i32 y = 0;
};

/** Base units from the summed width of the 52 letters and the line height, in pixels. */
[[nodiscard]] CDialogBaseUnits MakeDialogBaseUnits(i32 letterWidthSum, i32 lineHeight);

/** Horizontal dialog units to pixels: x * base.x / 4, rounded to the nearest. */
[[nodiscard]] i32 DialogUnitsToPixelsX(i32 x, CDialogBaseUnits base);
/** Vertical dialog units to pixels: y * base.y / 8, rounded to the nearest. */
[[nodiscard]] i32 DialogUnitsToPixelsY(i32 y, CDialogBaseUnits base);

/**
 * Converts the program's 8-bit text (Windows-1252) to UTF-8 for the desktop toolkit; the five bytes that the code page
 * leaves undefined become U+FFFD.
 */
[[nodiscard]] std::string Windows1252ToUtf8(const char* text);
