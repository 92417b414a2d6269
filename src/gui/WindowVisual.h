/** @file
 * The builders of a window visual, called only by `CWindow::Update` in this order for a new visual: the nine-part
 * frame, the text, and the caret and selection. Their inputs are the window rectangle, the client rectangle, the look
 * table and the look entry of the current look id.
 */
#pragma once

#include "platform/Types.h"

class CWindowVisual;
class CLookTable;
class CLookEntry;
class CTexture;
struct CRect;
struct CFont;
struct CPictureGrid;

/** Frame quads of @p entry over @p rect (client @p client) into @p visual. */
void BuildFrameQuads(CWindowVisual& visual, const CLookTable& table, const CLookEntry& entry, const CRect& rect,
					 const CRect& client);
/** Glyph quads, text top and line records of the visual's text in @p client with @p font. */
void BuildTextQuads(CWindowVisual& visual, const CLookEntry& entry, const CFont& font, const CRect& client);
/** Caret quad and selection quads of the visual's edit state. */
void BuildCaretQuads(CWindowVisual& visual, const CLookEntry& entry, const CFont& font, const CRect& client);
/** Texture coordinate of source pixel edge @p edge of a texture frame @p size wide, with the start or end adjustment.
 */
float TexCoord(i32 edge, u32 size, bool end);
/** The width and height of frame @p frame of @p texture; 1 x 1 without one. */
void FrameSize(const CTexture* texture, i32 frame, u32& width, u32& height);
/** The text colour of a look entry: the first word of its property record 0, white without one. */
u32 LookEntryTextColour(const CLookEntry& entry);
/**
 * Copies the text of a donor visual with the same text and flags: its glyph quads in @p textColour and its selection
 * quads, both moved by (@p dx, @p dy), its text top moved by @p dy and its line records; with @p withCaret (the same
 * edit state) its caret too, moved and in @p textColour.
 */
void CopyTextQuads(CWindowVisual& visual, const CWindowVisual& donor, i32 dx, i32 dy, u32 textColour, bool withCaret);
/**
 * Picture quads of @p texture over @p rect into @p visual: every tile of every image of @p grid that meets the source
 * rectangle @p source (fractions of the whole picture: left, top, right, bottom) becomes one quad, placed on the
 * rectangle in proportion. Nothing for a null texture, an empty grid or an empty source.
 */
void BuildPictureQuads(CWindowVisual& visual, CTexture* texture, const float source[4], const CPictureGrid& grid,
					   bool border, const CRect& rect);
