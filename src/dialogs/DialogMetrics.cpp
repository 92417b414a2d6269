/*
 * Turns the GUI scale and look table numbers into pixel sizes for dialog layout; a missing table,
 * font or text measures 0, so callers can add the results without testing them.
 */
#include "dialogs/DialogMetrics.h"

#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Control.h"

#include <cstdlib>

i32 ScaledSize(i32 n)
{
	return static_cast<i32>(static_cast<float>(n) * GuiScaleX);
}

i32 LookWidth(i32 table)
{
	const CLookTable* look = GetLookTable(table);
	return look ? look->width : 0;
}

i32 LookHeight(i32 table)
{
	const CLookTable* look = GetLookTable(table);
	return look ? look->height : 0;
}

i32 LookTextHeight(i32 table)
{
	const CFont* font = LookTableFont(GetLookTable(table));
	// The shadow may fall upwards or downwards; either way it needs extra room.
	return font ? font->lineHeight + std::abs(static_cast<i32>(font->shadowY)) : 0;
}

i32 LookTextWidth(i32 table, const char* text)
{
	const CFont* font = LookTableFont(GetLookTable(table));
	return font && text ? MeasureText(text, 0, *font, 0, nullptr).width : 0;
}
