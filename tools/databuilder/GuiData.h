/** @file
 * The builder's GUI data files: its own writer of the format, and the sample look set (frames, buttons, lists, bars,
 * cursors and every look table the toolkit names) with its texture and fonts.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CDataSet;

/** One part: texture reference (bits 0-7 texture, 8 up frame; -1 none) and source rectangle. */
struct SGuiPart
{
	i16 texture = -1;
	i16 left = 0, top = 0, right = 0, bottom = 0;
};

struct SGuiEntry
{
	i16 id = 0;
	/** The property block without its end word (font, sound, tagged records); empty for none. */
	std::vector<u32> properties;
	SGuiPart parts[9];
};

struct SGuiTable
{
	u8 number = 0;
	u32 flags = 0;
	std::vector<SGuiEntry> entries;
};

struct SGuiFont
{
	std::string face;
	i16 height = 12;
	i16 weight = 400;
	u8 italic = 0;
	i8 shadowX = 0;
	i8 shadowY = 0;
	u32 faceColour = 0xFFFFFFFF;
	u32 shadowColour = 0xFF000000;
};

struct SGuiDataFile
{
	i16 designWidth = 640;
	i16 designHeight = 480;
	float scaleX = 1.0f;
	float scaleY = 1.0f;
	std::vector<std::string> textures;
	std::vector<std::string> sounds;
	std::vector<SGuiFont> fonts;
	std::vector<SGuiTable> tables;
};

/** The body of a GUI data file (what follows the tagged header). */
std::vector<u8> EncodeGuiDataFile(const SGuiDataFile& file);
/** The nine parts of a square frame at (@p x, @p y) of texture @p texture: @p border wide edges around a centre. */
void NineParts(SGuiPart* parts, i16 texture, i16 x, i16 y, i16 border, i16 centre);
/** The sample look set as the builder writes it. */
SGuiDataFile SampleGuiData();
/** Name of the sample GUI data file. */
constexpr const char* SampleGuiDataName = "Interface\\Standard.gui";
/** Writes the sample GUI data file and its texture. */
void AddGuiSamples(CDataSet& data);
/** The interface set's look set: the sample looks with the tables of the game screen (top bar, extra view bars,
 * side windows, message lines, minimap). */
SGuiDataFile SampleInterfaceGuiData();
/** The front end's look set: the interface set's, with look table 58 framing the front end's message boxes. */
SGuiDataFile SampleFrontEndGuiData();
/** Writes the interface sets (.int), their GUI data file, the compass picture and front-end backgrounds. */
void AddInterfaceSetSamples(CDataSet& data);
