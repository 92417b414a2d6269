/*
 * Breaks text greedily: once the whole proves too wide, it is cut into words and emptied, and each
 * word either joins the current line or starts the next.
 */
#include "interface/panel/TextWrap.h"

#include "gui/LookTable.h"
#include "gui/controls/Control.h"

#include <string>
#include <vector>

i32 WrapTextToWidth(CCountedString& text, i32 width, const CLookTable* lookTable, i32 maximumLines)
{
	const CFont* font = LookTableFont(lookTable);
	if (!font || MeasureText(text.Text(), 0, *font, 0, nullptr).width <= width)
	{
		return 1;
	}
	std::vector<std::string> words;
	{
		const std::string whole = text.Text();
		size_t at = 0;
		while (at < whole.size())
		{
			while (at < whole.size() &&
				   (whole[at] == ' ' || whole[at] == '\t' || whole[at] == '\n' || whole[at] == '\r'))
			{
				++at;
			}
			size_t end = at;
			while (end < whole.size() && whole[end] != ' ' && whole[end] != '\t' && whole[end] != '\n' &&
				   whole[end] != '\r')
			{
				++end;
			}
			if (end > at)
			{
				words.push_back(whole.substr(at, end - at));
			}
			at = end;
		}
	}
	text = "";
	const i32 blank = MeasureText(" ", 0, *font, 0, nullptr).width;
	i32 lines = 1;
	i32 lineWidth = 0;
	bool lineEmpty = true;
	for (const std::string& word : words)
	{
		const i32 w = MeasureText(word.c_str(), 0, *font, 0, nullptr).width;
		const bool fits = width >= lineWidth + (lineEmpty ? 0 : blank) + w;
		// With width 100, lineWidth 60 and blank 5, a word of 35 still fits and one of 36 does
		// not. At the line limit words join regardless, so the last line may exceed the width.
		if (fits || (maximumLines >= 0 && lines >= maximumLines))
		{
			if (!lineEmpty)
			{
				text += ' ';
				lineWidth += blank;
			}
			text += word.c_str();
			lineWidth += w;
			lineEmpty = false;
			continue;
		}
		// A too-wide first word gets no line feed before it, so no empty line is produced or
		// counted.
		if (!text.IsEmpty())
		{
			++lines;
			text += '\n';
		}
		text += word.c_str();
		lineWidth = w;
		lineEmpty = false;
	}
	return lines;
}
