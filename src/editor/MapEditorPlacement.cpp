// Placing objects from the palette: the prototype of the selected entry, new players made by their first object,
// and the object lines that create buildings and units exactly as loading a level would.

#include "buildings/Building.h"
#include "editor/EditorLand.h"
#include "editor/EditorState.h"
#include "editor/LevelObjectText.h"
#include "editor/MapEditor.h"
#include "engine/frame/PlayerBanners.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <cstdio>
#include <string>

namespace
{
/** The definition kind of laser-wall buildings, which the editor shows working. */
constexpr i32 LaserWallKind = 27;

/** The definition name of a palette entry: its text up to the first blank. */
std::string EntryName(const CCountedString& entry)
{
	// A null text counts as empty. Without a blank, find returns npos and substr takes the whole
	// text.
	const std::string text(entry.Text() ? entry.Text() : "");
	return text.substr(0, text.find(' '));
}

/** The entry @p index of @p list, or null past its end. */
const CCountedString* EntryAt(const std::vector<CCountedString>& list, i32 index)
{
	return index >= 0 && index < static_cast<i32>(list.size()) ? &list[static_cast<size_t>(index)] : nullptr;
}

/** A placed building of the laser-wall kind is switched on. */
void StartLaserWall(CWorldObject* object)
{
	// The null test covers a line that produced no object, and the class test has to come before
	// the cast.
	if (object && IsOfClass(object, eClassBuilding))
	{
		CBuilding* building = static_cast<CBuilding*>(object);
		if (building->DefinitionKind() == LaserWallKind)
		{
			(void)building->SetWorking(1);
		}
	}
}
} // namespace

// The editor flags decide before the palette category does, start points first. A failure returns
// 0 and keeps the old prototype, except that a negative paletteItem outside the flag modes
// releases it.
i32 CMapEditor::SelectPaletteDefinition()
{
	i32 id = -1;
	if (EditorFlags & eEditorStartPoints)
	{
		id = palette.startMarkerDefinition;
	}
	else if (EditorFlags & eEditorMarkPoints)
	{
		id = palette.markPointDefinition;
	}
	else if (EditorFlags & eEditorArtefacts)
	{
		const CCountedString* entry = EntryAt(palette.artefacts, paletteItem);
		if (!entry)
		{
			return 0;
		}
		id = ParameterDatabase.FindRecordIdByName(entry->Text());
	}
	else
	{
		if (paletteItem < 0)
		{
			if (prototype)
			{
				prototype->Release();
				prototype = nullptr;
			}
			return 0;
		}
		const CCountedString* entry = EntryAt(palette.categories[objectCategory & 3], paletteItem);
		if (!entry)
		{
			return 0;
		}
		id = ParameterDatabase.FindRecordIdByName(EntryName(*entry).c_str());
	}
	CWorldObject* made = id >= 0 ? CreateObjectFromDefinition(id, GetLocalPlayer(), 0) : nullptr;
	if (!made)
	{
		return 0;
	}
	// The old prototype is released after the new one exists, so a failed creation leaves the old
	// one in use.
	if (prototype)
	{
		prototype->Release();
	}
	prototype = made;
	UpdatePlacementFootprint();
	return 1;
}

// The cell carries x in its low 16 bits and y in its high 16, as ClickGround packs them. The
// position and building tests come before a player is made, so a rejected spot does not leave a
// new player behind. The kind of line or call that follows depends on the tool and the prototype's
// class.
i32 CMapEditor::PlaceObject(u32 cell, i32 level)
{
	CLevelMap* map = CurrentLevel;
	const i32 x = static_cast<i32>(cell & 0xFFFF);
	const i32 y = static_cast<i32>(cell >> 16);
	if (!map || !map->Contains(x, y))
	{
		return 0;
	}
	const u32 tool = CurrentTool();
	if (tool == eToolObjects && (EditorFlags & (eEditorStartPoints | eEditorMarkPoints)))
	{
		return PlacePoint(x, y, level);
	}
	const bool building = prototype && IsOfClass(prototype, eClassBuilding);
	const bool passive = prototype && IsOfClass(prototype, eClassPassiveObject);
	if (building)
	{
		placementValid = static_cast<CBuilding*>(prototype)->TestPlacement(x, y, level, placeDirection, 0) ? 1 : 0;
		if (!placementValid)
		{
			return 0;
		}
	}
	const i32 number = currentPlayer & 15;
	const bool unitsWithout = tool == eToolUnits && !prototype;
	// A passive prototype makes no player here, even when the number is still free in the table.
	if (!PlayerTable[number] && (unitsWithout || (!passive && !(EditorFlags & eEditorMarkPoints))))
	{
		// The first object of a player number makes the player, allied with every other, starting here.
		CPlayer* player = new CPlayer;
		// The number becomes a single bit: player 5 gets 32. A player whose Setup fails is deleted
		// before it reaches the table.
		if (!player->Setup(static_cast<u16>(1u << number), objectCategory >= 1 ? objectCategory : 1, 1, 0, nullptr))
		{
			delete player;
			return 0;
		}
		PlayerTable[number] = player;
		LoadPlayerBanner(player);
		player->AddLevel(map, 0);
		// Two passes, because the full set of bits must be known before alliances are set. Players
		// 0 and 2 have bits 1 and 4, so everyone is 5 and they are given 4 and 1.
		u16 everyone = 0;
		for (const CPlayer* other : PlayerTable)
		{
			everyone = static_cast<u16>(everyone | (other ? other->ownBit : 0));
		}
		for (CPlayer* other : PlayerTable)
		{
			if (other)
			{
				other->AllyWith(static_cast<u16>(everyone & ~other->ownBit));
			}
		}
		(void)map->description.SetStartPoint(number, x - map->x0, y - map->y0);
	}
	char head[96];
	if (tool == eToolObjects)
	{
		const bool artefacts = (EditorFlags & eEditorArtefacts) != 0;
		const CCountedString* entry =
			EntryAt(artefacts ? palette.artefacts : palette.categories[objectCategory & 3], paletteItem);
		if (!entry)
		{
			return 0;
		}
		if (building)
		{
			// At 40, 50 with direction 1 and player 2 the line starts with "40, 50, 64, 2"; the
			// whole palette entry follows the eight numbers.
			std::snprintf(head, sizeof(head), "%d, %d, %d, %d, %d, %d, %d, %d ", x, y, placeDirection * 64, number,
						  placeHitPoints, 0, placeDisabled, -1);
			StartLaserWall(ParseEditorObjectLine((std::string(head) + entry->Text()).c_str()));
		}
		else if (passive || !prototype)
		{
			PlaceScenery(entry->Text(), x, y, level, placeDirection * 64);
		}
		else
		{
			std::snprintf(head, sizeof(head), "%d, %d ", x, y);
			(void)ParseObjectLine((std::string(head) + entry->Text()).c_str());
		}
		return 1;
	}
	if (tool == eToolUnits)
	{
		// Units have lists for categories 1 to 3, and listItem picks the entry there, not
		// paletteItem.
		if (brushSize == 0 || objectCategory < 1 || objectCategory > 3)
		{
			return 0;
		}
		const CCountedString* entry = EntryAt(palette.units[objectCategory], listItem);
		if (!entry)
		{
			return 0;
		}
		std::snprintf(head, sizeof(head), "%d, %d, %d, %d, %d, %d, %d, %d ", x, y, placeDirection * 64, number,
					  placeHitPoints, 0, placeDisabled, -1);
		StartLaserWall(ParseEditorObjectLine((std::string(head) + entry->Text()).c_str()));
		return 1;
	}
	if (tool == eToolWrecks)
	{
		// A group number outside 0 to 2 falls back to group 0.
		const CSceneryGroup& group = palette.wrecks[wreckGroup < 0 || wreckGroup > 2 ? 0 : wreckGroup];
		if (group.count > 0)
		{
			(void)RemoveSceneryAt(x, y);
			i32 i = NextGameRandomScaled(group.count);
			// Keeps the index inside the group should the scaled draw return the count itself.
			i = i > group.count - 1 ? group.count - 1 : i;
			PlaceScenery(group.names[i], x, y, level, placeDirection * 64);
		}
		return 1;
	}
	return 0;
}
