/*
 * Builds the pages of the statistics screen: a heading row and, for each player record, a number
 * and possibly a progress bar per column, which can grow from zero over two seconds. Create fills
 * the column list for the page kind, records the maximum of each value column and calls Layout to
 * make the controls. The records must therefore be attached before Create. Bars and number texts
 * are stored column by column and row by row, and the animation walks the columns in that same
 * order to find a cell's controls. Switching pages stops one page's animation and starts the next
 * one's.
 */
#include "dialogs/StatisticsPage.h"

#include "base/CpuInfo.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "controller/PlayerProfileRecord.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Control.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/TexControl.h"
#include "interface/panel/TextWrap.h"
#include "interface/tabs/InterfaceTab.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A replaceable clock for the animation. With a null pointer StepAnimation reads 0 each time, so
// no time passes and the animation stays at its start.
u64 (*StatisticsTimeStamp)() = &ReadTimeStamp;

namespace
{
constexpr u32 PageStyle = 0x10000001;
constexpr u32 HeadingStyle = 0x90000001;
constexpr u32 NumberStyle = 0x90000001;
constexpr u32 BarStyle = 0x90800000;
constexpr u32 PictureStyle = 0x90000032;
constexpr i32 HeadingId = 24635;
// The number of counters in each per-player block of a record, and so the limit for a player
// index.
constexpr i32 PlayerCount = 16;

/** String ids of the banner folder and the side banners of the statistics (sides 1, 2, 3). */
constexpr u32 TexturesFolderString = 4096;
// Indexed by side - 1 and deliberately not in ascending order: side 1 takes 4102 and side 2 takes
// 4101.
constexpr u32 SideStatBannerStrings[3] = {4102, 4101, 4103};

/** mN: a size of N at the GUI scale, truncated. */
i32 Scaled(i32 n)
{
	// The fraction is cut off, not rounded: 3 at a scale of 1.25 is 3.75 and gives 3.
	return static_cast<i32>(static_cast<float>(n) * GuiScaleX);
}

/** A look table's font's line height plus its vertical shadow; 0 without a font. */
i32 TextHeight(i32 table)
{
	const CFont* font = LookTableFont(GetLookTable(table));
	// The shadow offset may be negative, so its size is added: a line height of 14 with a shadow
	// of -1 needs 15.
	return font ? font->lineHeight + std::abs(static_cast<i32>(font->shadowY)) : 0;
}

i32 FixedHeight(i32 table)
{
	const CLookTable* look = GetLookTable(table);
	// The look's height may carry a sign; only its size matters for the layout.
	return look ? std::abs(look->height) : 0;
}

i32 TextWidth(const char* text, i32 table)
{
	const CFont* font = LookTableFont(GetLookTable(table));
	return font ? MeasureText(text, 0, *font, 0, nullptr).width : 0;
}

i32 NumberWidth(i32 value, i32 table)
{
	// Sixteen characters hold any 32-bit number: the longest, -2147483648, takes 11 and the
	// terminator.
	char text[16];
	std::snprintf(text, sizeof text, "%d", value);
	return TextWidth(text, table);
}

/** @p text word-wrapped to @p width in @p table's font, at most two lines; its line count and widest line. */
struct SWrapped
{
	std::string text;
	i32 lines = 0;
	i32 width = 0;
};

SWrapped Wrap(const char* text, i32 width, i32 table)
{
	CCountedString wrapped(text);
	SWrapped out;
	// The text is wrapped in place, so the copy made above is what changes and the column's label
	// stays whole for the next attempt at another width.
	out.lines = WrapTextToWidth(wrapped, width, GetLookTable(table), 2);
	out.text = wrapped.Text();
	out.width = TextWidth(out.text.c_str(), table);
	return out;
}

std::string ProfileBannerName()
{
	std::string name = CurrentProfile.folder.Text();
	if (name.empty())
	{
		return name;
	}
	if (name.back() != '\\')
	{
		name += '\\';
	}
	name += "BannerUserStat.tex";
	CFileSystem* fileSystem = GetFileSystem();
	// A profile without its own banner file gives an empty name, which lets the caller go on to
	// the side's banner.
	return fileSystem && fileSystem->FileExists(name.c_str()) ? name : std::string();
}

std::string ResourceText(u32 id)
{
	std::string text;
	return LoadResourceString(id, &text) ? text : std::string();
}

void SetNumberText(CStatic* text, i32 value)
{
	char buffer[16];
	std::snprintf(buffer, sizeof buffer, "%d", value);
	(void)text->SetWindowText(buffer);
}
} // namespace

// ---- The records ----

void CPlayerStatisticsArray::Add(const CPlayerStatistics& record)
{
	records.emplace_back();
	records.back().Assign(record);
}

void CPlayerStatisticsArray::Sort(i32 first, i32 last)
{
	if (last == -1)
	{
		// An empty array turns this into -1, and SortRange returns at once because the first index
		// is not below the last.
		last = Count() - 1;
	}
	if (compare && first >= 0 && last < Count())
	{
		SortRange(first, last);
	}
}

void CPlayerStatisticsArray::SortRange(i32 first, i32 last)
{
	if (first >= last)
	{
		return;
	}
	CPlayerStatistics pivot;
	// The pivot is a copy, because the swaps below may move the element it came from. The
	// comparison must answer 0 for equal records; otherwise these scans would run past the pivot
	// and out of the range.
	pivot.Assign(records[static_cast<size_t>((first + last) / 2)]);
	i32 i = first;
	i32 j = last;
	while (i <= j)
	{
		while (compare(records[static_cast<size_t>(i)], pivot))
		{
			++i;
		}
		while (compare(pivot, records[static_cast<size_t>(j)]))
		{
			--j;
		}
		// Scores 10, 30, 20 in descending order: the pivot is 30, i stops at 10 and j at 30, and
		// the swap gives 30, 10, 20. The remaining range 10, 20 is then sorted the same way.
		// Records with equal scores may change places.
		if (i <= j)
		{
			std::swap(records[static_cast<size_t>(i)], records[static_cast<size_t>(j)]);
			++i;
			--j;
		}
	}
	// The indices have crossed, so anything between j and i equals the pivot and needs no further
	// sorting.
	SortRange(first, j);
	SortRange(i, last);
}

i32 CompareStatisticsByScore(const CPlayerStatistics& a, const CPlayerStatistics& b)
{
	// Answers 1 when the first record belongs before the second, which puts the highest score on
	// top. Equal scores answer 0, as SortRange needs.
	return a.words[CPlayerStatistics::eScore] > b.words[CPlayerStatistics::eScore] ? 1 : 0;
}

// ---- Banners and colours ----

void CreatePlayerBanner(const CPlayerStatistics& record, CDialog* parent, const CRect& rect)
{
	std::string name;
	const GUID none = {};
	CFileSystem* fileSystem = GetFileSystem();
	// Three sources are tried in turn: the file of the record's banner GUID, the local player's
	// profile banner, and the banner of the side. An all-zero GUID means that none was set.
	if (fileSystem && std::memcmp(&record.bannerGuid, &none, sizeof none) != 0)
	{
		CCountedString found;
		name = fileSystem->FindFileByGuid(found, &record.bannerGuid).Text();
	}
	if (name.empty() && record.ownerLocal)
	{
		name = ProfileBannerName();
	}
	if (name.empty())
	{
		// Without a known side there is no last resort, and the place of the banner stays empty.
		if (record.side < 1 || record.side > 3)
		{
			return;
		}
		CCountedString path;
		(void)FormatPath(path, ResourceText(TexturesFolderString).c_str(), "%s",
						 ResourceText(SideStatBannerStrings[record.side - 1]).c_str());
		name = path.Text();
	}
	CTexControl* picture = new CTexControl;
	(void)picture->Create(name.c_str(), PictureStyle, 0xFFFF, rect, parent, 0xFFFF);
	// The dialog holds the picture when it was made; a failed one goes at once.
	picture->Release();
}

void SetTextPlayerColour(CStatic* text, const CPlayerStatistics& record)
{
	// The colour sits in bits 8 to 13 as the index plus one, so index 2 stores 3 and index -1
	// stores 0. The other state bits are kept.
	text->state = (text->state & ~0x3F00u) | ((static_cast<u32>(record.colourIndex + 1) & 0x3F) << 8);
	text->Update();
}

// ---- The page ----

i32 CStatisticsDialog::GetStatisticValue(i32 row, i32 code) const
{
	if (!statistics || row < 0 || row >= statistics->Count())
	{
		return 0;
	}
	const i32* w = (*statistics)[row].words;
	// The per-player codes read the counter kept for the player-table index of another record's player: an index
	// outside the table (a damaged record) reads nothing rather than past the counters.
	auto perPlayer = [&](i32 record, i32 base)
	{
		if (record < 0 || record >= statistics->Count())
		{
			return 0;
		}
		// Columns follow the order of the records, which sorting may change, while the counters
		// follow the player table. If record 0 has player index 5, its column reads counter 5 of
		// the row's record.
		const i32 k = (*statistics)[record].playerIndex;
		return k >= 0 && k < PlayerCount ? w[base + k] : 0;
	};
	switch (code)
	{
	case 0:
		return w[1] + w[14];
	case 1:
		return w[15];
	case 2:
		return w[21];
	case 3:
		return w[20];
	case 4:
		return w[68];
	case 5:
		return w[0];
	case 6:
		return w[4];
	case 7:
		return w[5] + w[7] + w[9] + w[10];
	case 8:
		return w[6] + w[11];
	case 9:
		return w[8];
	case 10:
		return w[12];
	case 11:
		return w[13];
	case 12:
		return w[14];
	case 13:
		return w[24];
	case 39:
		return w[69];
	case 56:
		return w[70];
	default:
		break;
	}
	if (code >= 14 && code <= 22)
	{
		// Code 14 reads word 59 and code 22 reads word 67.
		return w[code + 45];
	}
	if (code >= 23 && code <= 38)
	{
		// Code 23 stands for record 0 and code 38 for record 15. Code 39, just past the range, was
		// answered by the switch above.
		return perPlayer(code - 23, CPlayerStatistics::eBuildingsDestroyed);
	}
	if (code >= 40 && code <= 55)
	{
		// Codes 40 to 55 stand for records 0 to 15 in the same way, and 56 was answered above.
		return perPlayer(code - 40, CPlayerStatistics::eUnitsDestroyed);
	}
	return 0;
}

void CStatisticsDialog::AddColumn(const char* labelKey, i32 code, i32 flags, i32 parent, i32 player)
{
	CStatisticsColumn column;
	column.label = labelKey ? Translate(labelKey) : "";
	column.code = code;
	column.flags = flags;
	column.parent = parent;
	column.player = player;
	columns.push_back(std::move(column));
}

void CStatisticsDialog::AddColumns()
{
	const i32 count = statistics ? statistics->Count() : 0;
	// An ordinary column's flags depend on the number of records: 7 for up to four, 4 from five
	// on. The two variants below each add one flag to that set.
	const i32 a = count < 5 ? 7 : 4;
	const i32 b = a | eColumnOfParent;
	const i32 c = a | eColumnWideHeading;
	auto highest = [&](i32 code)
	{
		// Starting at 0 keeps a column's maximum from going negative, also when there are no
		// records.
		i32 best = 0;
		for (i32 r = 0; r < count; ++r)
		{
			best = std::max(best, GetStatisticValue(r, code));
		}
		return best;
	};
	switch (pageKind)
	{
	case eStatisticsSummary:
		AddColumn("translateStatisticsHarvestedMoney", 0, a);
		AddColumn("translateStatisticsBuildings", 1, a);
		AddColumn("translateStatisticsUnits", 2, a);
		AddColumn("translateStatisticsResearches", 3, a);
		AddColumn("translateStatisticsTotalScore", 4, a);
		break;
	case eStatisticsMoney:
		AddColumn("translateStatisticsMoneySpent", 6, a);
		// The last argument is the index of the parent column. Here it is 0, the money spent, so
		// these percentages are shares of the same player's spending and not of the page's
		// maximum.
		AddColumn("translateStatisticsBuildingsCost", 7, b, 0);
		AddColumn("translateStatisticsUnitsCost", 8, b, 0);
		AddColumn("translateStatisticsResearchesCost", 9, b, 0);
		for (const auto& [key, code] : {std::pair<const char*, i32>{"translateStatisticsAmmoCost", 10},
										{"translateStatisticsMoneyGiven", 11},
										{"translateStatisticsMoneySentToBase", 12}})
		{
			// These columns appear only when at least one player has a value in them, which leaves
			// more width to the others.
			if (highest(code) > 0)
			{
				AddColumn(key, code, b, 0);
			}
		}
		break;
	case eStatisticsUnitsStat:
	{
		AddColumn("translateStatisticsUnitsBuild", 2, a);
		AddColumn("translateStatisticsUnitsDestroyed", 56, a);
		AddColumn("translateStatisticsUnitsLost", 13, a);
		AddColumn("translateStatisticsExperience", -1, 0);
		// This column is a heading without cells. It spans the nine columns added next, so they
		// must follow it directly and match the group size.
		columns.back().hasValues = 0;
		columns.back().groupSize = 9;
		for (i32 level = 0; level < 9; ++level)
		{
			char label[16];
			std::snprintf(label, sizeof label, "%d", level);
			CStatisticsColumn column;
			column.label = label;
			// Levels 0 to 8 use codes 14 to 22.
			column.code = 14 + level;
			column.flags = eColumnGrowNumber | eColumnDashForZero;
			columns.push_back(std::move(column));
		}
		break;
	}
	case eStatisticsUnits:
	case eStatisticsBuildings:
	{
		const i32 first = pageKind == eStatisticsUnits ? 40 : 23;
		for (i32 j = 0; j < count; ++j)
		{
			// One column per record, headed by that player's banner instead of a text. Column j
			// reads the counter for the player of record j.
			AddColumn(nullptr, first + j, eColumnGrowNumber | eColumnBanner | eColumnDashForZero, -1, j);
		}
		AddColumn("translateStatisticsDestroyedTotal", pageKind == eStatisticsUnits ? 56 : 39, c);
		break;
	}
	default:
		break;
	}
	for (const CStatisticsColumn& column : columns)
	{
		// Heading columns get no maximum, so this list is indexed by the count of value columns
		// and not by the column index.
		if (column.hasValues)
		{
			maxima.push_back(highest(column.code));
		}
	}
}

i32 CStatisticsDialog::Create(CTabControl* tabs, i32 position, i32 kind)
{
	static const char* const Captions[5] = {"translateStatisticsTabSummary", "translateStatisticsTabMoney",
											"translateStatisticsTabUnitsStat", "translateStatisticsTabUnits",
											"translateStatisticsTabBuildings"};
	pageKind = kind;
	if (!tabs)
	{
		return 0;
	}
	CRect area;
	tabs->FillClientRect(area);
	if (!CreateChild(PageStyle, area, nullptr))
	{
		return 0;
	}
	const bool known = kind >= 0 && kind <= 4;
	// An unknown kind still becomes a page, with an empty caption and no columns.
	if (!tabs->InsertPage(position, this, known ? Translate(Captions[kind]) : ""))
	{
		return 0;
	}
	if (known)
	{
		AddColumns();
	}
	narrowColumns = kind == eStatisticsUnits || kind == eStatisticsBuildings ? 1 : 0;
	// Comes last because it reads the columns, their maxima and the narrow flag set above.
	Layout();
	return 1;
}

void CStatisticsDialog::GetRowMetrics(i32& firstTop, i32& rowHeight)
{
	const CRect client = GetClientRect();
	const i32 h2 = TextHeight(2);
	const i32 n = statistics ? statistics->Count() : 0;
	firstTop = client.top + 2 * (h2 + Scaled(2)) + Scaled(4) + FixedHeight(57);
	const i32 available = client.bottom - Scaled(2) - firstTop - Scaled(3);
	i32 pitch = n > 0 ? available / n : available;
	// Few records do not stretch the rows. At scale 1 with 300 available and both other heights
	// below 32, two records would get 150 each but are held to 35, a row of 32 and a gap of 3. Ten
	// records get 30, a row of 27.
	pitch = std::min(pitch, std::max({Scaled(32), h2, FixedHeight(17)}) + Scaled(3));
	rowHeight = pitch - Scaled(3);
}

void CStatisticsDialog::Layout()
{
	const CRect client = GetClientRect();
	const i32 rows = statistics ? statistics->Count() : 0;
	const i32 m2 = Scaled(2);
	const i32 m3 = Scaled(3);
	const i32 m100 = Scaled(100);
	const i32 h2 = TextHeight(2);
	const i32 h50 = TextHeight(50);
	const i32 h17 = FixedHeight(17);
	const i32 width = client.right - client.left - 2 * m2;

	// 1. Grouped and free value columns, and the largest value of each kind.
	i32 grouped = 0, free = 0, maxGrouped = 0, maxFree = 0;
	// The free columns headed by a text (not by a banner), by column index.
	std::vector<bool> textHeaded(columns.size(), false);
	{
		i32 groupLeft = 0;
		size_t valueIndex = 0;
		for (size_t index = 0; index < columns.size(); ++index)
		{
			const CStatisticsColumn& column = columns[index];
			if (!column.hasValues)
			{
				// The next groupSize columns belong to this heading and are counted as grouped
				// instead of free.
				groupLeft = column.groupSize;
				continue;
			}
			const i32 maximum = maxima[valueIndex++];
			if (groupLeft > 0)
			{
				--groupLeft;
				++grouped;
				maxGrouped = std::max(maxGrouped, maximum);
			}
			else
			{
				++free;
				maxFree = std::max(maxFree, maximum);
				textHeaded[index] = !(column.flags & eColumnBanner);
			}
		}
	}
	// 2. Widths.
	const i32 groupWidth = grouped ? NumberWidth(maxGrouped, 50) + 2 * m3 : 0;
	auto limit = [&](i32 w) { return narrowColumns ? std::min(w, m100) : w; };
	// What remains after the gaps and the grouped columns is shared equally. With a width of 630,
	// five free columns, no grouped ones and gaps of 3 it is (630 - 12) / 5 = 123, or at most 100
	// at scale 1 on a narrow page.
	i32 standard = free ? limit((width - (grouped + free - 1) * m3 - groupWidth * grouped) / free) : 0;
	// The number area is sized for the largest value in all free columns, so numbers have equally
	// wide fields throughout the page.
	const i32 numberWidth = NumberWidth(maxFree, 50) + 2 * m3;
	// 3. Wide headings take their text's width; the other free columns share what is left. A heading with a word
	// wider than the shared width (it would be cut) takes its text's width as well, and the shares are worked out
	// again until no further heading needs more room.
	std::vector<i32> widened(columns.size(), 0);
	// Each repeated pass has widened at least one more column, so this bound is enough for every
	// column to be widened and for a last pass that finds nothing new.
	for (size_t pass = 0; pass <= columns.size(); ++pass)
	{
		i32 sum = 0, wide = 0;
		bool grew = false;
		for (size_t index = 0; index < columns.size(); ++index)
		{
			const CStatisticsColumn& column = columns[index];
			if (!textHeaded[index])
			{
				continue;
			}
			// A widened column keeps its width in later passes, even though the shared width
			// changes; this is what makes the loop settle.
			if (widened[index] == 0)
			{
				const SWrapped wrapped = Wrap(column.label.Text(), standard, 2);
				const bool over = (column.flags & eColumnWideHeading) ? wrapped.lines > 1 && wrapped.width > standard
																	  : wrapped.width > standard;
				if (over)
				{
					widened[index] = wrapped.width;
					grew = true;
				}
			}
			if (widened[index] > 0)
			{
				sum += widened[index];
				++wide;
			}
		}
		if (!grew)
		{
			break;
		}
		// When every free column has been widened there is nothing left to share, and the test
		// avoids a division by zero.
		standard =
			wide < free ? limit((width - (grouped + free - 2) * m3 - groupWidth * grouped - sum) / (free - wide)) : 0;
	}
	// 4. Heading rows.
	const i32 y1 = client.top + m2;
	const i32 y2 = y1 + h2;
	// Half a line down, so a single-line heading stands in the middle of the two heading lines.
	const i32 yc = y1 + h2 / 2;
	i32 firstTop = 0, rowHeight = 0;
	GetRowMetrics(firstTop, rowHeight);
	// 5. Columns.
	i32 x = client.left + m2;
	i32 groupLeft = 0;
	// Cell ids run on through the rows of one column and into the next, in the same order in which
	// bars and texts are stored.
	i32 cellId = StatisticsFirstCellId;
	for (size_t index = 0; index < columns.size(); ++index)
	{
		CStatisticsColumn& column = columns[index];
		if (!column.hasValues)
		{
			// The heading covers its group without the last gap: nine columns of 20 with gaps of 3
			// give 23 * 9 - 3 = 204.
			const CRect heading{x, y1, x + (groupWidth + m3) * column.groupSize - m3, y2};
			CStatic* text = new CStatic;
			(void)text->Create(this, heading, HeadingStyle, HeadingId, column.label.Text(), GetLookTable(2), 0);
			text->Release();
			groupLeft = column.groupSize;
			continue;
		}
		i32 e = 0, numberW = 0;
		CRect heading;
		std::string label = column.label.Text();
		if (groupLeft > 0)
		{
			--groupLeft;
			e = numberW = groupWidth;
			heading = {x, y2, x + groupWidth, y2 + h2};
		}
		else
		{
			e = standard;
			numberW = numberWidth;
			if (column.flags & eColumnBanner)
			{
				// The banner is a square no taller than a heading line, so it does not reach into
				// the rows, and it is centred in the column.
				const i32 q = std::min(Scaled(32), h2);
				const i32 left = x + (standard - q) / 2;
				const i32 top = yc + (h2 - q) / 2;
				heading = {left, top, left + q, top + q};
			}
			else
			{
				// A widened heading keeps the lines it was measured with: wrapped to its own width again, they
				// come out the same.
				e = widened[index] > 0 ? widened[index] : standard;
				const SWrapped wrapped = Wrap(column.label.Text(), e, 2);
				label = wrapped.text;
				if (wrapped.lines <= 1)
				{
					heading = {x, yc, x + e, yc + h2};
				}
				else
				{
					heading = {x, y1, x + e, y1 + 2 * h2};
				}
			}
		}
		if (column.flags & eColumnBanner)
		{
			if (column.player >= 0 && column.player < rows)
			{
				CreatePlayerBanner((*statistics)[column.player], this, heading);
			}
		}
		else
		{
			CStatic* text = new CStatic;
			(void)text->Create(this, heading, HeadingStyle, HeadingId, label.c_str(), GetLookTable(2), 0);
			text->Release();
		}
		const size_t valueIndex = static_cast<size_t>(std::count_if(
			columns.begin(), columns.begin() + index, [](const CStatisticsColumn& c) { return c.hasValues != 0; }));
		// Counting the value columns before this one skips group headings, just as the list of
		// maxima was filled.
		const i32 maximum = maxima[valueIndex];
		for (i32 r = 0; r < rows; ++r, ++cellId)
		{
			const i32 y = firstTop + r * (rowHeight + m3);
			const i32 value = GetStatisticValue(r, column.code);
			column.values.push_back(value);
			// A growing number starts at 0 while its final value waits in the values list; other
			// numbers show their final value at once.
			column.shown.push_back((column.flags & eColumnGrowNumber) ? 0 : value);
			i32 percent = 0;
			if (!(column.flags & eColumnGrowBar))
			{
				// The parent's values are read here, so a parent column must stand before its
				// children in the list.
				const i32 reference = (column.flags & eColumnOfParent) && column.parent >= 0
										  ? columns[static_cast<size_t>(column.parent)].values[static_cast<size_t>(r)]
										  : maximum;
				// 250 out of a reference of 1000 gives 25 percent. The product is 64-bit, so a
				// large value times 100 does not overflow.
				percent = reference < 1 ? 0 : static_cast<i32>(static_cast<i64>(value) * 100 / reference);
			}
			column.percents.push_back(percent);
			CProgressBar* bar = nullptr;
			if (column.flags & eColumnBar)
			{
				const i32 top = y + (rowHeight - h17) / 2;
				bar = new CProgressBar;
				if (bar->Create(BarStyle, {x, top, x + e, top + h17}, this, cellId - 256, nullptr))
				{
					bar->SetRange(0, 100);
					bar->SetPos(percent);
				}
				else
				{
					// A failed bar is stored as null. Each cell needs an entry even without a bar,
					// or later cells would find the wrong control.
					bar->Release();
					bar = nullptr;
				}
				if (bar)
				{
					bar->Release(); // the page holds it
				}
			}
			bars.push_back(bar);
			CStatic* text = new CStatic;
			const i32 left = x + (e - numberW) / 2;
			const i32 top = y + (rowHeight - h50) / 2;
			char number[16];
			// Tests the final value, not the number shown at the start, so a growing number that
			// merely begins at 0 is not replaced by a dash.
			if ((column.flags & eColumnDashForZero) && value == 0)
			{
				std::snprintf(number, sizeof number, "-");
			}
			else
			{
				std::snprintf(number, sizeof number, "%d", column.shown.back());
			}
			CStatic* made = nullptr;
			if (text->Create(this, {left, top, left + numberW, top + rowHeight}, NumberStyle, cellId, number,
							 GetLookTable(50), 0))
			{
				made = text;
				SetTextPlayerColour(text, (*statistics)[r]);
			}
			// The page holds a text that was created, so the stored pointer stays usable; a failed
			// one is freed here and stored as null.
			text->Release();
			valueTexts.push_back(made);
		}
		x += e + m3;
	}
}

// ---- Animation ----

void CStatisticsDialog::ResetAnimation()
{
	// Changes the stored numbers only. The controls keep their old contents until
	// SetAnimationProgress runs.
	for (CStatisticsColumn& column : columns)
	{
		if (!column.hasValues)
		{
			continue;
		}
		for (size_t r = 0; r < column.values.size(); ++r)
		{
			if (column.flags & eColumnGrowNumber)
			{
				column.shown[r] = 0;
			}
			if (column.flags & eColumnGrowBar)
			{
				column.percents[r] = 0;
			}
		}
	}
}

void CStatisticsDialog::SetAnimationProgress(i32 progress)
{
	size_t valueIndex = 0;
	// Advances for each value cell, including those skipped below, so that it stays in step with
	// the lists Layout filled.
	size_t cell = 0;
	for (CStatisticsColumn& column : columns)
	{
		if (!column.hasValues)
		{
			continue;
		}
		const i32 maximum = maxima[valueIndex++];
		for (size_t m = 0; m < column.values.size(); ++m, ++cell)
		{
			const i32 value = column.values[m];
			// A finished cell is not written again. A value of 0 counts as finished from the
			// start, which is why its dash stays in place.
			if (!(column.flags & (eColumnGrowBar | eColumnGrowNumber)) || column.shown[m] >= value)
			{
				continue;
			}
			// 64-bit products: a large maximum times the progress, or a value times 100, does not overflow.
			const i32 grown = static_cast<i32>(std::min<i64>(value, static_cast<i64>(progress) * maximum / 100));
			column.shown[m] = grown;
			const i32 reference = (column.flags & eColumnOfParent) && column.parent >= 0
									  ? columns[static_cast<size_t>(column.parent)].values[m]
									  : maximum;
			// The bar starts slowly and speeds up. For value 300 and reference 1000, half way at
			// 150 gives 150 * 50 / 1000 = 7 percent, and the end gives 300 * 100 / 1000 = 30. The
			// value is tested first because it is a divisor.
			column.percents[m] =
				reference <= 0 || value < 1
					? 0
					: static_cast<i32>(static_cast<i64>(grown) * (static_cast<i64>(grown) * 100 / value) / reference);
			if ((column.flags & eColumnBar) && (column.flags & eColumnGrowBar) && cell < bars.size() && bars[cell])
			{
				bars[cell]->SetPos(column.percents[m]);
			}
			if ((column.flags & eColumnGrowNumber) && cell < valueTexts.size() && valueTexts[cell])
			{
				SetNumberText(valueTexts[cell], grown);
			}
		}
	}
}

void CStatisticsDialog::StepAnimation()
{
	if (!animating)
	{
		return;
	}
	const u64 now = StatisticsTimeStamp ? StatisticsTimeStamp() : 0;
	// Zero marks an animation that has not begun, so the two seconds count from the first step and
	// not from StartAnimation.
	if (animationStart == 0)
	{
		animationStart = now;
	}
	if (TicksPerMillisecond == 0)
	{
		CalibrateTimer();
	}
	// If calibration gave no rate, 1 takes its place so that the division below stays defined.
	const double rate = TicksPerMillisecond ? static_cast<double>(TicksPerMillisecond) : 1.0;
	// Ticks divided by ticks per millisecond and by 1000 give seconds.
	const double elapsed = static_cast<double>(now - animationStart) / (1000.0 * rate);
	if (elapsed >= 2.0)
	{
		animating = 0;
		// The final step uses exactly 100, so every growing number ends on its true value however
		// late the step comes.
		SetAnimationProgress(100);
	}
	else
	{
		// Fifty points a second: 1.5 seconds give 75.
		SetAnimationProgress(static_cast<i32>(elapsed * 50.0));
	}
}

void CStatisticsDialog::StartAnimation()
{
	ResetAnimation();
	animating = 1;
	animationStart = 0;
}

void CStatisticsDialog::StopAnimation()
{
	// The order matters: the reset lets SetAnimationProgress treat finished cells as unfinished,
	// and progress 0 then writes zeros into their controls, ready for the page's next showing.
	ResetAnimation();
	SetAnimationProgress(0);
	animating = 0;
	animationStart = 0;
}

void CStatisticsDialog::SwitchToNextPage(CTabControl* tabs)
{
	const i32 count = tabs->Count();
	if (count == 0)
	{
		return;
	}
	const i32 old = tabs->current;
	// The last page is followed by the first. With a single page this gives the same page again,
	// and its animation is left alone.
	const i32 next = old + 1 < count ? old + 1 : 0;
	if (old >= 0 && next != old)
	{
		// A tab may hold a page of another class; it is switched like the rest but has no
		// animation to stop or start.
		if (auto* page = dynamic_cast<CStatisticsDialog*>(tabs->pages[static_cast<size_t>(old)]))
		{
			page->StopAnimation();
		}
		if (auto* page = dynamic_cast<CStatisticsDialog*>(tabs->pages[static_cast<size_t>(next)]))
		{
			page->StartAnimation();
		}
	}
	(void)tabs->SetCurSel(next);
}

i32 CStatisticsDialog::HandleMessage(u32 type, i32 id, u32 parameter)
{
	(void)id;
	(void)parameter;
	if (type == DialogButton)
	{
		return 1;
	}
	if (type == DialogRButtonUp && UseRightListClickToSwitchNextTab)
	{
		// The page's parent is the tab control when it was inserted as a tab; under any other
		// parent the click changes nothing. The answer is 0 even after a switch.
		if (auto* tabs = dynamic_cast<CTabControl*>(parent))
		{
			SwitchToNextPage(tabs);
		}
	}
	return 0;
}
