#include "databuilder/GuiData.h"

#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"
#include "databuilder/TextureSamples.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace
{
constexpr u32 GuiFileValue = 0x01004449;
constexpr u32 NoSound = 0xFFFFFFFF;
/** A look entry without a font draws no text. */
constexpr u32 NoFont = 0xFFFFFFFF;
/** The look texture: one 128 x 128 image of square blocks. */
constexpr u32 AtlasSide = 256;

void AppendU8(std::vector<u8>& out, u8 value)
{
	out.push_back(value);
}

void AppendFloat(std::vector<u8>& out, float value)
{
	u32 bits = 0;
	std::memcpy(&bits, &value, 4);
	AppendU32(out, bits);
}

void AppendName(std::vector<u8>& out, const std::string& name)
{
	AppendU8(out, static_cast<u8>(name.size()));
	out.insert(out.end(), name.begin(), name.end());
}

/** A square block: @p border pixels of @p edge around @p fill, a one-pixel highlight along the fill's top and left. */
void DrawBlock(STexSample& atlas, u32 x, u32 y, u32 border, u32 centre, u32 edge, u32 fill, u32 highlight)
{
	const u32 side = 2 * border + centre;
	for (u32 row = 0; row < side; ++row)
	{
		for (u32 column = 0; column < side; ++column)
		{
			bool inEdge = row < border || column < border || row >= border + centre || column >= border + centre;
			bool inLight = !inEdge && (row == border || column == border);
			atlas.texels[(y + row) * AtlasSide + x + column] = inEdge ? edge : inLight ? highlight : fill;
		}
	}
}

struct SBlock
{
	i16 x, y, border, centre;
	u32 edge, fill, highlight;
};

/** The blocks of the look texture; entries name them by index. */
constexpr SBlock Blocks[] = {
	{0, 0, 4, 16, 0xFFB0B0B0, 0xFF603010, 0xFF603010},   // 0 dialog frame
	{32, 0, 3, 14, 0xFFE0E0E0, 0xFF806040, 0xFF806040},  // 1 button
	{64, 0, 3, 14, 0xFFFFFFFF, 0xFFA08060, 0xFFA08060},  // 2 button, pointer over it
	{96, 0, 3, 14, 0xFF808080, 0xFF604020, 0xFF604020},  // 3 button, pressed
	{0, 32, 2, 12, 0xFF909090, 0xFF402010, 0xFF402010},  // 4 list and edit field
	{32, 32, 2, 8, 0xFFC0C0C0, 0xFF00A0FF, 0xFF40C0FF},  // 5 bar, thumb and progress
	{64, 32, 0, 8, 0, 0xFFFF8000, 0xFFFF8000},           // 6 selection
	{96, 32, 0, 16, 0, 0x00000000, 0x00000000},          // 7 blank (static text: no frame)
	{0, 64, 2, 8, 0xFFE0E0E0, 0xFF202020, 0xFF404040},   // 8 check box and radio button
	{32, 64, 1, 14, 0xFF000000, 0xFFFFFFE0, 0xFFFFFFFF}, // 9 tool tip
	{64, 64, 0, 16, 0, 0xFFFFFFFF, 0xFF000000},          // 10 cursor arrow
	{16, 64, 2, 8, 0xFFE0E0E0, 0xFF202020, 0xFF404040},  // 11 check box, ticked (the tick is drawn below)
	{96, 64, 2, 8, 0xFFE0E0E0, 0xFF202020, 0xFF404040},  // 12 radio button, chosen (the dot is drawn below)
	{112, 64, 0, 8, 0, 0xFF606060, 0xFF606060},          // 13 grey fill
	{120, 64, 0, 2, 0, 0x00000000, 0x00000000},          // 14 thin blank (group box lines)
};

/** The tick of a ticked check box and the dot of a chosen radio button, 8 x 8 over blocks 11 and 12. */
constexpr const char* BoxMarks[2][8] = {
	{".......#", "......##", ".....##.", "#...##..", "##.##...", ".###....", "..#.....", "........"},
	{"........", "..####..", ".######.", ".######.", ".######.", ".######.", "..####..", "........"},
};
constexpr u32 BoxMarkInk = 0xFFFFFFFF;

void DrawBoxMarks(STexSample& atlas)
{
	for (u32 mark = 0; mark < 2; ++mark)
	{
		const SBlock& block = Blocks[11 + mark];
		for (u32 y = 0; y < 8; ++y)
		{
			for (u32 x = 0; x < 8; ++x)
			{
				if (BoxMarks[mark][y][x] == '#')
				{
					atlas.texels[(static_cast<u32>(block.y + block.border) + y) * AtlasSide +
								 static_cast<u32>(block.x + block.border) + x] = BoxMarkInk;
				}
			}
		}
	}
}

/** The top bar's button pictures: 10 x 10 glyphs, '#' drawn, in the order of IconTables. */
constexpr const char* Icons[][10] = {
	{"....#.....", "....##....", "....###...", "#########.", "##########", "##########", "#########.", "....###...",
	 "....##....", "....#....."}, // 25 next land: an arrow
	{"..######..", ".########.", "###....###", "##......##", "##......##", "##......##", "##......##", "##......##",
	 "##......##", "##########"}, // 26 tunnels: an arch
	{"##########", "#...#....#", "#...#....#", "#####....#", "#...######", "#...#....#", "#...#....#", "######...#",
	 "#....#...#", "##########"}, // 27 map: fields
	{"##########", "#........#", "#.######.#", "#........#", "#.####...#", "#........#", "#.######.#", "#........#",
	 "#........#", "##########"}, // 28 panel: lines of text
	{"##########", "#...##...#", "#...##...#", "#...##...#", "##########", "##########", "#...##...#", "#...##...#",
	 "#...##...#", "##########"}, // 29 view: four views
	{"...####...", "....##....", "....##....", "....##....", "...####...", "..##..##..", ".##....##.", "##.####.##",
	 "##########", "##########"}, // 57 research: a flask
	{"##......##", "###....###", ".###..###.", "..######..", "...####...", "...####...", "..######..", ".###..###.",
	 "###....###", "##......##"}, // 58 constructor: crossed tools
	{"#........#", ".#......#.", "..#....#..", "...#..#...", "....##....", "....##....", "...#..#...", "..#....#..",
	 ".#......#.", "#........#"}, // 45 close: a thin cross
	{"..........", "...####...", "..######..", ".########.", ".########.", ".########.", ".########.", "..######..",
	 "...####...", ".........."}, // 37 record: a dot
	{"...####...", "..#....#..", ".#......#.", "#...##...#", "#..####..#", "#..####..#", "#...##...#", ".#......#.",
	 "..#....#..", "...####..."}, // 39 quick record: a dot in a ring
	{"....#.....", "...######.", "....#....#", ".........#", "#........#", "#........#", "#.........", "#....#....",
	 ".######...", ".....#...."}, // 40 repeat: two arrows round
	{"#########.", "#.#####.##", "#.#####..#", "#.#####..#", "#........#", "#.######.#", "#.######.#", "#.######.#",
	 "#.######.#", "##########"}, // 46 save: a disk
	{"..#.......", "..##......", "..###.....", "..####....", "..#####...", "..#####...", "..####....", "..###.....",
	 "..##......", "..#......."}, // 53 move right, next, execute: an arrow head to the right
	{".......#..", "......##..", ".....###..", "....####..", "...#####..", "...#####..", "....####..", ".....###..",
	 "......##..", ".......#.."}, // 55 move left, previous: an arrow head to the left
	{"..#.......", "..##......", "..###.....", "..####....", "..#####...", "..#####...", "..####....", "..###.....",
	 "..##......", "..#......."}, // 41 scroll a wide page on, choices forward: an arrow head to the right
	{".......#..", "......##..", ".....###..", "....####..", "...#####..", "...#####..", "....####..", ".....###..",
	 "......##..", ".......#.."}, // 42 scroll a wide page back, choices back: an arrow head to the left
	{"..........", "..........", "##########", ".########.", "..######..", "...####...", "....##....", "..........",
	 "..........", ".........."}, // 43 scroll a tall page down: an arrow head down
	{"..........", "..........", "..........", "....##....", "...####...", "..######..", ".########.", "##########",
	 "..........", ".........."}, // 44 scroll a tall page up: an arrow head up
	{"..........", "..........", "..........", "##########", ".########.", "..######..", "...####...", "....##....",
	 "..........", ".........."}, // 47 open a combo box's list: an arrow head down
};
/** Look tables of the icons (the top bar's, the close button, the panel's record buttons, the designer's list buttons,
 * the scroll buttons of the list pages and the combo boxes' buttons), and where the icon blocks lie: a row of normal
 * buttons and a row of pressed ones, and the icons that do not fit them in a second pair of rows. */
constexpr u8 IconTables[] = {25, 26, 27, 28, 29, 57, 58, 45, 37, 39, 40, 46, 53, 55, 41, 42, 43, 44, 47};
/** The close button's table: its icon is not one of the top bar's. */
constexpr u8 CloseTable = 45;
constexpr u32 IconRowNormal = 96;
constexpr u32 IconRowPressed = 112;
/** The second pair of rows, for the icons after the first eight (rows the frame blocks leave free). */
constexpr u32 IconRowNormal2 = 48;
constexpr u32 IconRowPressed2 = 80;
constexpr u32 IconsPerRow = AtlasSide / 16;

/** The left edge of icon @p icon's block. */
constexpr u32 IconColumn(u32 icon)
{
	return 16 * (icon % IconsPerRow);
}

/** The top edge of icon @p icon's block on a normal or a @p pressed button. */
constexpr u32 IconRow(u32 icon, bool pressed)
{
	return icon < IconsPerRow ? (pressed ? IconRowPressed : IconRowNormal)
							  : (pressed ? IconRowPressed2 : IconRowNormal2);
}

/** The icon blocks: the button block's frame around glyph @p icon, light on a normal button, yellow on a pressed one.
 */
void DrawIcons(STexSample& atlas)
{
	for (u32 icon = 0; icon < sizeof(IconTables); ++icon)
	{
		for (const auto& [row, edge, fill, ink] :
			 {std::tuple<u32, u32, u32, u32>{IconRow(icon, false), 0xFFE0E0E0, 0xFF806040, 0xFFFFFFFF},
			  std::tuple<u32, u32, u32, u32>{IconRow(icon, true), 0xFF808080, 0xFF604020, 0xFF00FFFF}})
		{
			const u32 column = IconColumn(icon);
			DrawBlock(atlas, column, row, 3, 10, edge, fill, fill);
			for (u32 y = 0; y < 10; ++y)
			{
				for (u32 x = 0; x < 10; ++x)
				{
					if (Icons[icon][y][x] == '#')
					{
						atlas.texels[(row + 3 + y) * AtlasSide + column + 3 + x] = ink;
					}
				}
			}
		}
	}
}

/** A look entry @p id over the icon block of look table @p table, as on a normal or a @p pressed button. */
SGuiEntry IconEntry(i16 id, u8 table, bool pressed, std::vector<u32> properties)
{
	SGuiEntry entry;
	entry.id = id;
	entry.properties = std::move(properties);
	for (u32 icon = 0; icon < sizeof(IconTables); ++icon)
	{
		if (IconTables[icon] == table)
		{
			NineParts(entry.parts, 0, static_cast<i16>(IconColumn(icon)), static_cast<i16>(IconRow(icon, pressed)), 3,
					  10);
		}
	}
	return entry;
}

SGuiEntry Entry(i16 id, i32 block, std::vector<u32> properties)
{
	SGuiEntry entry;
	entry.id = id;
	entry.properties = std::move(properties);
	const SBlock& b = Blocks[block];
	NineParts(entry.parts, 0, b.x, b.y, b.border, b.centre);
	return entry;
}

/** Font @p font, no sound, text colour @p colour; with @p selectionTable > 0 also the selection look. */
std::vector<u32> TextProperties(u32 font, u32 colour, i32 selectionTable = -1, std::vector<u32> partTables = {})
{
	std::vector<u32> block = {font, NoSound, (0u << 16) | 1u, colour};
	if (selectionTable >= 0)
	{
		block.push_back((1u << 16) | 1u);
		block.push_back(static_cast<u32>(selectionTable));
	}
	if (!partTables.empty())
	{
		block.push_back((2u << 16) | static_cast<u32>(partTables.size()));
		block.insert(block.end(), partTables.begin(), partTables.end());
	}
	return block;
}
} // namespace

void NineParts(SGuiPart* parts, i16 texture, i16 x, i16 y, i16 border, i16 centre)
{
	const i16 c0 = static_cast<i16>(x + border);
	const i16 c1 = static_cast<i16>(c0 + centre);
	const i16 r0 = static_cast<i16>(y + border);
	const i16 r1 = static_cast<i16>(r0 + centre);
	const i16 x1 = static_cast<i16>(c1 + border);
	const i16 y1 = static_cast<i16>(r1 + border);
	parts[0] = {texture, c0, r0, c1, r1};
	parts[1] = {texture, c0, y, c1, r0};
	parts[2] = {texture, c0, r1, c1, y1};
	parts[3] = {texture, x, r0, c0, r1};
	parts[4] = {texture, c1, r0, x1, r1};
	parts[5] = {texture, x, y, c0, r0};
	parts[6] = {texture, c1, y, x1, r0};
	parts[7] = {texture, x, r1, c0, y1};
	parts[8] = {texture, c1, r1, x1, y1};
}

std::vector<u8> EncodeGuiDataFile(const SGuiDataFile& file)
{
	std::vector<u8> out;
	AppendU16(out, static_cast<u16>(file.designWidth));
	AppendU16(out, static_cast<u16>(file.designHeight));
	AppendFloat(out, file.scaleX);
	AppendFloat(out, file.scaleY);
	for (const std::string& name : file.textures)
	{
		AppendName(out, name);
	}
	AppendU8(out, 0);
	for (const std::string& name : file.sounds)
	{
		AppendName(out, name);
	}
	AppendU8(out, 0);
	for (const SGuiFont& font : file.fonts)
	{
		AppendName(out, font.face);
		AppendU16(out, static_cast<u16>(font.height));
		AppendU16(out, static_cast<u16>(font.weight));
		AppendU8(out, font.italic);
		AppendU8(out, static_cast<u8>(font.shadowX));
		AppendU8(out, static_cast<u8>(font.shadowY));
		AppendU32(out, font.faceColour);
		AppendU32(out, font.shadowColour);
	}
	AppendU8(out, 0xFF);
	for (const SGuiTable& table : file.tables)
	{
		AppendU8(out, table.number);
		AppendU32(out, table.flags);
		for (const SGuiEntry& entry : table.entries)
		{
			AppendU16(out, static_cast<u16>(entry.id));
			AppendU8(out, static_cast<u8>(entry.properties.size()));
			for (u32 word : entry.properties)
			{
				AppendU32(out, word);
			}
			for (const SGuiPart& part : entry.parts)
			{
				for (i16 value : {part.texture, part.left, part.top, part.right, part.bottom})
				{
					AppendU16(out, static_cast<u16>(value));
				}
			}
		}
		AppendU16(out, 0xFFFF);
	}
	AppendU8(out, 0xFF);
	return out;
}

SGuiDataFile SampleGuiData()
{
	SGuiDataFile file;
	file.textures = {"GuiLooks"};
	// Font 0 plain text with a shadow, font 1 bold titles, font 2 small print without shadow.
	file.fonts = {
		{"DejaVu Sans", 12, 400, 0, 1, 1, 0xFFFFFFFF, 0xFF000000},
		{"DejaVu Sans", 14, 700, 0, 1, 1, 0xFF80E0FF, 0xFF000000},
		{"DejaVu Sans", 10, 400, 0, 0, 0, 0xFFFFFFFF, 0xFF000000},
	};
	constexpr u32 White = 0xFFFFFFFF;
	constexpr u32 Yellow = 0xFF00FFFF;
	constexpr u32 FixedWidth = 0x1;
	constexpr u32 FixedHeight = 0x2;
	constexpr u32 CentredPhase = 0x10 | 0x40;
	auto table = [&](u8 number, u32 flags, std::vector<SGuiEntry> entries) {
		file.tables.push_back({number, flags, std::move(entries)});
	};
	// Dialogs and the message box: frame, title font; slide in over four steps.
	table(0, CentredPhase,
		  {Entry(0, 0, {1, NoSound, (0u << 16) | 1u, White, (3u << 16) | 6u, 4, 0, 25, 50, 75, 100}),
		   Entry(1, 0, {1, NoSound})});
	// Menus: an entry for every state an item can show (disabled 1, highlighted 2, checkable 4, checked or opening
	// beside 8, group ends 0x10 and 0x20).
	std::vector<SGuiEntry> menuEntries;
	for (i16 id = 0; id < 64; ++id)
	{
		menuEntries.push_back(Entry(id, (id & 2) ? 2 : 4,
									TextProperties(0,
												   (id & 1)   ? 0xFF808080
												   : (id & 8) ? Yellow
															  : White,
												   11)));
	}
	table(1, 0, std::move(menuEntries));
	table(2, 0, {Entry(0, 7, TextProperties(0, White))}); // static text
	// Push buttons: fixed height, width from the caption; normal, pointer over, pressed, disabled.
	table(3, FixedHeight,
		  {Entry(0, 1, TextProperties(0, White)), Entry(1, 2, TextProperties(0, Yellow)),
		   Entry(2, 3, TextProperties(0, White)), Entry(3, 1, TextProperties(2, 0xFF808080))});
	// Check boxes: fixed 12 x 12; their size is also the dialog unit (x 12 / 8, y 12 / 8 pixels).
	// Check boxes and radio buttons (their captions in look table 24, beside them): normal, disabled, pressed,
	// checked with a tick or a dot. The boxes have no font: the caption is the label's alone.
	for (u8 number : {4, 5})
	{
		const i32 marked = number == 4 ? 11 : 12;
		table(number, FixedWidth | FixedHeight,
			  {Entry(0, 8, TextProperties(NoFont, White, -1, {24})), Entry(1, 8, {NoFont, NoSound}),
			   Entry(4, 3, {NoFont, NoSound}), Entry(8, marked, {NoFont, NoSound}), Entry(9, marked, {NoFont, NoSound}),
			   Entry(12, marked, {NoFont, NoSound})});
	}
	// List boxes: horizontal bar 13, vertical bar 10, corner 12, rows 14.
	// List and edit boxes look the same disabled (1), focused (2) or both.
	auto boxEntries = [&](std::vector<u32> partTables)
	{
		std::vector<SGuiEntry> entries;
		for (i16 id = 0; id < 4; ++id)
		{
			entries.push_back(
				Entry(id, 4, TextProperties((id & 1) ? 2 : 0, (id & 1) ? 0xFF808080 : White, 11, partTables)));
		}
		return entries;
	};
	table(6, 0, boxEntries({13, 10, 12, 14}));
	// Group boxes: caption look 24, top line 25, corners 26; the box itself has no font, its caption is the label's.
	table(7, 0, {Entry(0, 4, TextProperties(NoFont, White, -1, {24, 25, 26, 26}))});
	table(8, 0, {Entry(0, 4, TextProperties(0, White, -1, {23})), Entry(1, 1, TextProperties(0, Yellow))}); // tabs
	// Scroll and track bars with their thumbs (look table 16).
	const std::vector<u32> thumbProperties = {0, NoSound, (2u << 16) | 1u, 16};
	table(10, FixedWidth, {Entry(0, 5, thumbProperties), Entry(1, 5, thumbProperties)});  // vertical scroll bars
	table(11, 0, {Entry(0, 6, {})});                                                      // selection
	table(12, 0, {Entry(0, 4, {})});                                                      // list corner
	table(13, FixedHeight, {Entry(0, 5, thumbProperties), Entry(1, 5, thumbProperties)}); // horizontal scroll bars
	table(15, FixedHeight, {Entry(0, 5, thumbProperties), Entry(1, 5, thumbProperties)}); // track bars
	table(17, 0, {Entry(0, 5, TextProperties(2, White, -1, {18}))});                      // progress bars
	table(19, 0, {Entry(0, 9, TextProperties(2, 0xFF000000))});                           // tool tips
	// Animated buttons light their models themselves (tagged record 4: ambient and light colour, the light's
	// direction), so that a preview does not take the world's light of the hour, nearly black at night.
	std::vector<u32> previewLight = TextProperties(0, White);
	previewLight.insert(previewLight.end(), {(4u << 16) | 5u, 0x808080u, 0x909090u, 0u, 0u, 1u});
	table(20, 0, {Entry(0, 1, previewLight)});             // animated buttons
	table(21, 0, {Entry(0, 0, TextProperties(0, White))}); // child dialogs
	table(22, 0, {Entry(0, 10, {})});                      // cursors
	table(47, FixedWidth | FixedHeight,
		  {IconEntry(0, 47, false, {}), IconEntry(1, 47, false, {}), IconEntry(2, 47, true, {}),
		   IconEntry(4, 47, true, {})}); // combo box buttons
	// Combo boxes: the edit's bars and rows as a list's, the list look 6 and the button look 47.
	table(54, 0, boxEntries({13, 10, 12, 14, 6, 47}));
	// Push buttons pressed and disabled by their state bits; a push-like check box or radio button that is checked
	// (the map editor's tools) shows pressed with its caption in yellow, also with the focus or while pressed.
	for (SGuiTable& pushButtons : file.tables)
	{
		if (pushButtons.number == 3)
		{
			pushButtons.entries.push_back(Entry(4, 3, TextProperties(0, White)));
			for (i16 checked : {8, 10, 12, 14})
			{
				pushButtons.entries.push_back(Entry(checked, 3, TextProperties(0, Yellow)));
			}
		}
	}
	// List rows: selected and not, for row styles 0 and 1, and for the styles 2 to 16 of the rows that show a player
	// (its colour index + 1: the alliance and gift dialogs) in the player's side colour.
	std::vector<SGuiEntry> rows = {Entry(0, 6, TextProperties(0, White)), Entry(1, 7, TextProperties(0, White)),
								   Entry(0x100, 6, TextProperties(0, Yellow)),
								   Entry(0x101, 7, TextProperties(0, Yellow))};
	for (i16 style = 2; style <= 16; ++style)
	{
		const u32 colour = SampleSideColours[(style - 1) % 8];
		rows.push_back(Entry(static_cast<i16>(style << 8), 6, TextProperties(0, colour)));
		rows.push_back(Entry(static_cast<i16>(style << 8 | 1), 7, TextProperties(0, colour)));
	}
	table(14, 0, std::move(rows));
	table(16, FixedWidth | FixedHeight, {Entry(0, 5, {}), Entry(1, 5, {})}); // slider thumbs
	table(18, 0, {Entry(0, 6, {}), Entry(1, 6, {})});                        // progress fill
	table(23, FixedHeight, {Entry(0, 4, TextProperties(0, White)), Entry(1, 1, TextProperties(0, Yellow))}); // tabs
	// Captions beside check boxes and radio buttons, following the box's state.
	std::vector<SGuiEntry> labels;
	for (i16 id : {0, 1, 4, 5, 8, 9, 12, 13})
	{
		labels.push_back(Entry(id, 7, TextProperties((id & 1) ? 2 : 0, (id & 1) ? 0xFF808080 : White)));
	}
	table(24, 0, std::move(labels));
	table(25, FixedHeight, {Entry(0, 6, {}), Entry(1, 6, {})});              // group box top lines
	table(26, FixedWidth | FixedHeight, {Entry(0, 6, {}), Entry(1, 6, {})}); // group box corners
	return file;
}

void AddGuiSamples(CDataSet& data)
{
	STexSample atlas;
	atlas.width = AtlasSide;
	atlas.height = AtlasSide;
	atlas.flags = 0x20;
	atlas.texels.assign(AtlasSide * AtlasSide, 0);
	for (const SBlock& block : Blocks)
	{
		DrawBlock(atlas, static_cast<u32>(block.x), static_cast<u32>(block.y), static_cast<u32>(block.border),
				  static_cast<u32>(block.centre), block.edge, block.fill, block.highlight);
	}
	DrawIcons(atlas);
	DrawBoxMarks(atlas);
	data.WriteLoose("Interface\\GuiLooks.tex", SHeaderFields{}, EncodeTexFile({atlas}, 1, 1, 1), false);
	SHeaderFields header;
	header.value = GuiFileValue;
	data.WriteLoose(SampleGuiDataName, header, EncodeGuiDataFile(SampleGuiData()), false);
}

SGuiDataFile SampleInterfaceGuiData()
{
	SGuiDataFile file = SampleGuiData();
	constexpr u32 White = 0xFFFFFFFF;
	constexpr u32 FixedWidth = 0x1;
	constexpr u32 FixedHeight = 0x2;
	auto replace = [&](u8 number, u32 flags, std::vector<SGuiEntry> entries)
	{
		for (SGuiTable& table : file.tables)
		{
			if (table.number == number)
			{
				table = {number, flags, std::move(entries)};
				return;
			}
		}
		file.tables.push_back({number, flags, std::move(entries)});
	};
	// The top bar: a framed strip 24 pixels high.
	replace(23, FixedHeight, {Entry(0, 0, TextProperties(0, White)), Entry(1, 1, TextProperties(0, White))});
	// Group boxes take their top line and corners from tables of their own here (25 and 26 are the bar's buttons):
	// blank, so that the frame alone shows, and thin, since a box moves its frame down by the line's height and what
	// a dialog lays out in the box starts near the box's top.
	replace(7, 0, {Entry(0, 4, TextProperties(NoFont, White, -1, {24, 120, 121, 121}))});
	replace(120, FixedHeight, {Entry(0, 14, {}), Entry(1, 14, {})});
	replace(121, FixedWidth | FixedHeight, {Entry(0, 14, {}), Entry(1, 14, {})});
	// The top bar's buttons, 16 pixels square with their pictures: normal, pressed, checked, checked and pressed.
	for (u32 icon = 0; IconTables[icon] != CloseTable; ++icon)
	{
		const u8 number = IconTables[icon];
		replace(number, FixedWidth | FixedHeight,
				{IconEntry(0, number, false, TextProperties(0, White)),
				 IconEntry(4, number, true, TextProperties(0, White)),
				 IconEntry(8, number, true, TextProperties(0, White)),
				 IconEntry(12, number, true, TextProperties(0, White))});
	}
	// The extra view bars (lying 32, upright 33), their buttons (30 on upright bars, 31 on lying ones) and label.
	replace(30, FixedWidth | FixedHeight, {Entry(0, 8, {}), Entry(4, 3, {})});
	replace(31, FixedWidth | FixedHeight, {Entry(0, 8, {}), Entry(4, 3, {})});
	replace(32, FixedHeight, {Entry(0, 5, {})});
	replace(33, FixedWidth, {Entry(0, 5, {})});
	replace(34, FixedWidth | FixedHeight, {Entry(0, 7, TextProperties(2, White))});
	// The side windows' frame, the message lines, the end-mission text and the minimap's frame.
	replace(35, 0, {Entry(0, 0, {})});
	// Message lines, the text line and the statistics' numbers and names: white, and one entry per player colour
	// (look ids (colour + 1) << 8).
	{
		static const u32 PlayerColours[16] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00,
											  0xFF0080FF, 0xFF8000FF, 0xFFFF0080, 0xFF80FF00, 0xFF00FF80, 0xFFFF8000,
											  0xFF808080, 0xFF4040C0, 0xFFC04040, 0xFF40C040};
		// The text line's edit box (look id 2, focused) is a field of its own over the view.
		std::vector<SGuiEntry> lines = {Entry(0, 7, TextProperties(2, White)),
										Entry(2, 4, TextProperties(2, White, 11))};
		for (i16 colour = 0; colour < 16; ++colour)
		{
			// Half way to white, so that the darker colours (blue above all) read on the windows' dark blue.
			const u32 c = PlayerColours[colour];
			const u32 light = 0xFF000000u | (((c & 0xFEFEFEu) >> 1) + 0x7F7F7Fu);
			lines.push_back(Entry(static_cast<i16>((colour + 1) << 8), 7, TextProperties(2, light)));
		}
		replace(50, 0, std::move(lines));
	}
	replace(61, 0, {Entry(0, 7, TextProperties(0, White))});
	replace(63, 0, {Entry(0, 4, {})});
	// The list pages' scroll buttons: across a wide page (down 41, up 42) and along a tall one (down 43, up 44),
	// normal, disabled and pressed (the research pages' also 8 and 12); and the item texts (52).
	for (u8 number : {41, 42, 43, 44})
	{
		std::vector<SGuiEntry> entries = {IconEntry(0, number, false, {}), IconEntry(1, number, false, {}),
										  IconEntry(4, number, true, {}), IconEntry(5, number, true, {})};
		if (number >= 43)
		{
			entries.push_back(IconEntry(8, number, false, {}));
			entries.push_back(IconEntry(12, number, true, {}));
		}
		// 41 and 42 are square: 41 is also the size of the film player's buttons.
		replace(number, number <= 42 ? FixedWidth | FixedHeight : FixedHeight, std::move(entries));
	}
	replace(52, 0, {Entry(0, 7, TextProperties(2, White))});
	// The game screen's progress bars have a fixed height: the list pages place them by it.
	replace(17, FixedHeight, {Entry(0, 5, TextProperties(2, White, -1, {18}))});
	// The designer's design-list buttons (46 save, 53 move right, 55 move left; 53 and 55 are also the briefing pages'
	// next and previous), the panel's record buttons (37 record, 39 quick record, 40 repeat, 53 execute), all 16 pixels
	// square; the texts of the designer's value panel (56); the goals' markers (60: none, done, failed).
	for (u8 number : {37, 39, 40, 46, 53, 55})
	{
		replace(number, FixedWidth | FixedHeight,
				{IconEntry(0, number, false, TextProperties(0, White)),
				 IconEntry(1, number, false, TextProperties(0, White)),
				 IconEntry(4, number, true, TextProperties(0, White)),
				 IconEntry(8, number, true, TextProperties(0, White)),
				 IconEntry(12, number, true, TextProperties(0, White))});
	}
	// The close button of full-screen dialogs (45, also the designer's delete), with its cross: normal and disabled,
	// pressed, checked, checked and pressed.
	replace(CloseTable, FixedWidth | FixedHeight,
			{IconEntry(0, CloseTable, false, TextProperties(0, White)),
			 IconEntry(1, CloseTable, false, TextProperties(0, White)),
			 IconEntry(4, CloseTable, true, TextProperties(0, White)),
			 IconEntry(8, CloseTable, true, TextProperties(0, White)),
			 IconEntry(12, CloseTable, true, TextProperties(0, White))});
	replace(56, 0, {Entry(0, 7, TextProperties(2, White))});
	replace(60, FixedWidth | FixedHeight, {Entry(0, 4, {}), Entry(0x100, 3, {}), Entry(0x200, 5, {})});
	// The end-of-mission screen's frame (its close button is look 45 above).
	replace(68, 0, {Entry(0, 0, TextProperties(0, White))});
	return file;
}

SGuiDataFile SampleFrontEndGuiData()
{
	SGuiDataFile file = SampleInterfaceGuiData();
	constexpr u32 FixedHeight = 0x2;
	for (SGuiTable& table : file.tables)
	{
		// The front end's message boxes are framed by look table 58 (on the game screen the Constructor button).
		if (table.number == 58)
		{
			table = file.tables.front();
			table.number = 58;
		}
		// The statistics' heading bar (on the game screen the Research button): a dark strip.
		if (table.number == 57)
		{
			table = {57, FixedHeight, {Entry(0, 4, {})}};
		}
		// The statistics' bars: a dark track and a grey fill, under numbers in the players' light colours.
		if (table.number == 17)
		{
			table.entries = {Entry(0, 4, TextProperties(2, 0xFFFFFFFF, -1, {18}))};
		}
		if (table.number == 18)
		{
			table.entries = {Entry(0, 13, {}), Entry(1, 13, {})};
		}
	}
	return file;
}

void AddInterfaceSetSamples(CDataSet& data)
{
	SHeaderFields header;
	header.value = GuiFileValue;
	data.WriteLoose("Interface\\InterfaceRIR.dat", header, EncodeGuiDataFile(SampleInterfaceGuiData()), false);
	data.WriteLoose("Interface\\Interface.dat", header, EncodeGuiDataFile(SampleFrontEndGuiData()), false);
	// The game screen's set and the front end's: GUI data, cursor sheet, compass picture; the sets that a new player
	// profile chooses by its side are the game screen's files.
	// The options list each set by the translation of its header name.
	const std::pair<const char*, const char*> sets[] = {{"InterfaceRIR", "translateInterfaceStyleStandard"},
														{"InterfaceRIRsolid", "translateInterfaceStyleRIR"},
														{"InterfaceEDsolid", "translateInterfaceStyleED"},
														{"InterfaceLCsolid", "translateInterfaceStyleLC"}};
	for (const auto& [set, name] : sets)
	{
		SHeaderFields named;
		named.name = name;
		data.WriteLoose(std::string("Interface\\") + set + ".int", named,
						std::string("InterfaceRIR\nCursorsLC\nCompass\n"), false);
	}
	SHeaderFields frontEnd;
	frontEnd.name = "translateInterfaceStyleFrontEnd";
	data.WriteLoose("Interface\\Interface.int", frontEnd, std::string("Interface\nCursorsLC\nCompass\n"), false);
	STexSample compass;
	compass.width = 32;
	compass.height = 32;
	compass.flags = 0x20;
	compass.texels.assign(32 * 32, 0);
	for (u32 row = 0; row < 32; ++row)
	{
		for (u32 column = 0; column < 32; ++column)
		{
			// A needle pointing up: red above the centre, white below, on a clear ground.
			const bool needle = column >= 14 && column < 18 && row >= 2 && row < 30;
			compass.texels[row * 32 + column] = !needle ? 0u : row < 16 ? 0xFF0000FFu : 0xFFFFFFFFu;
		}
	}
	data.WriteLoose("Interface\\Compass.tex", SHeaderFields{}, EncodeTexFile({compass}, 1, 1, 1), false);
	// Front-end backgrounds: the first screen and one screen of the second group.
	for (const auto& [name, colour] : {std::pair<const char*, u32>{"Interface\\Bkg00.tex", 0xFF402000u},
									   std::pair<const char*, u32>{"Interface\\Bkg42.tex", 0xFF004020u}})
	{
		STexSample background;
		background.width = 64;
		background.height = 64;
		background.flags = 0x20;
		background.texels.assign(64 * 64, colour);
		data.WriteLoose(name, SHeaderFields{}, EncodeTexFile({background}, 1, 1, 1), false);
	}
}
