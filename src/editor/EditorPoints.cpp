// The objects page's list, the players' start points and the level's mark points, the players kept consistent with
// them, and the checks a level passes before it is saved.

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "engine/frame/PlayerBanners.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/MessageBox.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "units/StartPoint.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/TakeOutAt.h"

#include <cstdio>
#include <cstring>

/** The markers the editor places are start-point objects: this reference links their class into every program that
 * links the editor. */
extern const CClassRegistration* const EditorMarkerClass;
const CClassRegistration* const EditorMarkerClass = &CStartPointObject::classRegistration;

namespace
{
/** Start-point flag bits 2-3: the player's race (0 counts as 1). */
constexpr u32 StartRaceShift = 2;
// Selects bits 2 and 3, so flags of 9 give (9 & 12) >> 2 = race 2.
constexpr u32 StartRaceMask = 3u << StartRaceShift;

// Takes the pointer by reference so that the slot is nulled as its reference is dropped; a second
// call on the same slot does nothing.
void Release(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}

/** "translate" + @p name translated; empty when the translation is missing. */
std::string TranslatedName(const char* name)
{
	std::string key = "translate";
	key += name;
	const char* text = Translate(key.c_str());
	// The comparison is by content, so a lookup that hands the key text back counts as missing,
	// just as null does.
	return text && key != text ? text : "";
}

/** The number of the player owning @p object, or -1. */
i32 OwnerNumber(CWorldObject* object)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->player ? owner->player->number : -1;
}

/** Calls @p visit for every live object of the block lists over @p level. */
template <class Visit>
void ForEachObject(const CLevelMap& level, Visit visit)
{
	// A block spans 4 cells, and the end is rounded up so that a partly covered last block is
	// visited: y1 = 10 gives 13 / 4 = 3, hence blocks 0 to 2.
	for (i32 by = level.y0 / 4; by < (level.y1 + 3) / 4; ++by)
	{
		for (i32 bx = level.x0 / 4; bx < (level.x1 + 3) / 4; ++bx)
		{
			CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			// A copy: a visit may take objects off the map, which changes the list.
			std::vector<CWorldObject*> objects;
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (object && (object->flags & CWorldObject::eFlagAttached))
				{
					// The reference keeps each copied object valid until its turn, even if an
					// earlier visit took it off the map.
					object->AddRef();
					objects.push_back(object);
				}
			}
			for (CWorldObject* object : objects)
			{
				// Tested again because an earlier visit may have detached this object, as happens
				// when one removal takes others along.
				if (object->flags & CWorldObject::eFlagAttached)
				{
					visit(object);
				}
				object->Release();
			}
		}
	}
}
/** The mark point of lowest id at cell (@p x, @p y) of @p level leaves @p map's mark points; the others keep their
 * order. */
void RemoveMarkPointAt(CLevelMap& map, i32 x, i32 y, i32 level)
{
	// The chain and the index are only remembered here; the entry is taken out after the loops, so
	// no array changes while it is being walked.
	CDynArray<SMarkPoint>* found = nullptr;
	i32 place = -1;
	for (CDynArray<SMarkPoint>& chain : map.markPoints)
	{
		for (i32 i = 0; i < chain.count; ++i)
		{
			i32 px = 0;
			i32 py = 0;
			i32 plevel = 0;
			i32 value = 0;
			const u32 id = chain.items[i].id;
			// Several points can share a cell, so the search goes through all chains and keeps the
			// smallest matching id instead of stopping at the first match.
			if (map.FindPoint(id, px, py, plevel, value) && px == x && py == y && plevel == level &&
				(!found || id < found->items[place].id))
			{
				found = &chain;
				place = i;
			}
		}
	}
	if (!found)
	{
		return;
	}
	TakeOutAt(*found, place);
}
} // namespace

// Builds one display row from a palette line and returns 1, or returns 0 with an empty row when
// the line is null, blank or starts with an unknown record. "A # B C" reads three names and
// becomes the translations of A, B and C joined by " + ".
i32 PaletteListRow(const char* line, std::string& row)
{
	// A record name, then up to four part names; each at most eMaxPartName characters (longer ones are cut).
	char names[5][CMapEditor::eMaxPartName + 1] = {};
	// The widths in the format string are literals, so they must be changed together with
	// eMaxPartName or the scan could write past the name buffers.
	static_assert(CMapEditor::eMaxPartName == 31, "the field widths below");
	const i32 read =
		line ? std::sscanf(line, "%31s # %31s %31s %31s %31s", names[0], names[1], names[2], names[3], names[4]) : 0;
	row.clear();
	// Covers a null line (0), an empty one (sscanf gives a negative EOF) and a first name the
	// database doesn't know.
	if (read < 1 || ParameterDatabase.FindRecordIdByName(names[0]) < 0)
	{
		return 0;
	}
	row = TranslatedName(names[0]);
	for (i32 part = 1; part < read; ++part)
	{
		// An unknown part is skipped without rejecting the row.
		if (ParameterDatabase.FindRecordIdByName(names[part]) >= 0)
		{
			row += " + " + TranslatedName(names[part]);
		}
	}
	return 1;
}

// The units tool takes precedence over the sub-mode flags, and with none of them set the list is
// the buildings'.
i32 CMapEditor::CurrentListKind() const
{
	if (CurrentTool() == eToolUnits)
	{
		return eListUnits;
	}
	if (EditorFlags & eEditorStartPoints)
	{
		return eListStartPoints;
	}
	if (EditorFlags & eEditorMarkPoints)
	{
		return eListMarkPoints;
	}
	return EditorFlags & eEditorArtefacts ? eListArtefacts : eListBuildings;
}

// Rebuilds listRows and listNumbers in step: entry i of listNumbers says what row i stands for,
// which is a player number, a mark point id or an index into the palette section. Both must always
// be pushed together.
void CMapEditor::FillObjectList(i32 kind, i32 category)
{
	listRows.clear();
	listNumbers.clear();
	const CLevelMap* level = CurrentLevel;
	if (kind == eListStartPoints)
	{
		for (i32 n = 0; level && n < ePlayers; ++n)
		{
			if (level->description.startPoints[n].flags & CStartPoint::eSet)
			{
				CCountedString row;
				(void)FormatDataText(row, "%s %d", {Translate("translateEditorStartPointPlayer"), n});
				listRows.emplace_back(row.Text());
				listNumbers.push_back(n);
			}
		}
	}
	else if (kind == eListMarkPoints)
	{
		for (i32 id = 0; level && id < eMarkPoints; ++id)
		{
			i32 x = 0;
			i32 y = 0;
			i32 plane = 0;
			i32 value = 0;
			if (level->FindPoint(static_cast<u32>(id), x, y, plane, value))
			{
				CCountedString row;
				(void)FormatDataText(row, "%s: %d (%d,%d,%d)",
									 {Translate("translateEditorMarkPoint"), id, x, y, plane});
				listRows.emplace_back(row.Text());
				listNumbers.push_back(id);
			}
		}
	}
	else
	{
		const std::vector<CCountedString>* section = nullptr;
		if (kind == eListBuildings)
		{
			// The mask keeps the index within 0 to 3, so a category of 5 reads section 1.
			section = &palette.categories[category & 3];
		}
		else if (kind == eListUnits && category >= 1 && category <= 3)
		{
			// Other unit categories leave the section null, which gives an empty list.
			section = &palette.units[category];
		}
		else if (kind == eListArtefacts)
		{
			section = &palette.artefacts;
		}
		for (size_t i = 0; section && i < section->size(); ++i)
		{
			std::string row;
			if (!PaletteListRow((*section)[i].Text(), row))
			{
				// The first line that yields no row ends the list, so the entries behind it are
				// not shown.
				break;
			}
			listRows.push_back(row);
			listNumbers.push_back(static_cast<i32>(i));
		}
	}
	ShowObjectList();
}

void CMapEditor::SelectListKind(i32 kind)
{
	// An index chosen in the previous list would point at an unrelated entry of the new one.
	paletteItem = -1;
	// All sub-modes are cleared before one is set, so at most one is active afterwards.
	EditorFlags &= ~static_cast<u32>(eEditorSubModes);
	switch (kind)
	{
	case eListUnits:
		SetTool(eToolUnits);
		footprintMask = 0;
		brushSize = 1;
		break;
	case eListStartPoints:
	case eListMarkPoints:
	case eListArtefacts:
		EditorFlags |= kind == eListStartPoints ? eEditorStartPoints
												: (kind == eListMarkPoints ? eEditorMarkPoints : eEditorArtefacts);
		// The old prototype goes before SelectPaletteDefinition runs for the new sub-mode.
		if (prototype)
		{
			prototype->Release();
			prototype = nullptr;
		}
		SetTool(eToolObjects);
		footprintMask = 0;
		(void)SelectPaletteDefinition();
		UpdatePlacementFootprint();
		break;
	default:
		if (prototype)
		{
			prototype->Release();
			prototype = nullptr;
		}
		SetTool(eToolObjects);
		break;
	}
	FillObjectList(kind, objectCategory);
}

// Puts the current mark point or the current player's start point at a map cell, depending on the
// sub-mode flags. The id and the player come from markPointId and currentPlayer, so callers that
// place a particular point set those members and the flags first. Returns 0 when nothing was
// placed.
i32 CMapEditor::PlacePoint(i32 x, i32 y, i32 level)
{
	CLevelMap* map = CurrentLevel;
	if (!map || !map->Contains(x, y))
	{
		return 0;
	}
	if (EditorFlags & eEditorMarkPoints)
	{
		// Wraps the id into range, which relies on eMarkPoints being a power of two.
		const i32 id = markPointId & (eMarkPoints - 1);
		i32 oldX = 0;
		i32 oldY = 0;
		i32 oldLevel = 0;
		i32 value = 0;
		// The old position must be read before SetPoint overwrites it below, because it is the
		// only way to find the marker that has to go.
		if (map->FindPoint(static_cast<u32>(id), oldX, oldY, oldLevel, value))
		{
			// The old marker: the marker object standing on the point's cell.
			ForEachObject(*map,
						  [&](CWorldObject* object)
						  {
							  // Positions hold 256 units per cell, so x = 1290 lies in cell 1290
							  // >> 8 = 5.
							  if (object->definitionId == palette.markPointDefinition && IsMapObject(object) &&
								  (object->position.x >> 8) == oldX && (object->position.y >> 8) == oldY &&
								  static_cast<CMapObject*>(object)->Level() == oldLevel)
							  {
								  object->RemoveFromMap(0);
							  }
						  });
		}
		CWorldObject* marker = palette.markPointDefinition >= 0
								   ? CreateObjectFromDefinition(palette.markPointDefinition, GetLocalPlayer(), 1)
								   : nullptr;
		if (marker && IsMapObject(marker))
		{
			(void)static_cast<CMapObject*>(marker)->PlaceAtCell(x, y, level, 0, 1);
		}
		// Mark markers are not kept in a member, unlike start markers, so the reference from their
		// creation is given up here.
		if (marker)
		{
			marker->Release();
		}
		map->SetPoint(static_cast<u32>(id), x, y, level, 0);
		FillObjectList(eListMarkPoints, objectCategory);
		return 1;
	}
	// Start points exist on level 0 only.
	if (!(EditorFlags & eEditorStartPoints) || level != 0)
	{
		return 0;
	}
	const i32 n = currentPlayer & (ePlayers - 1);
	// The object category doubles as the race of a player created here; a player that already
	// exists keeps its own race.
	CPlayer* player = MakeEditorPlayer(n, objectCategory >= 1 && objectCategory <= 3 ? objectCategory : 1);
	if (!player)
	{
		return 0;
	}
	// A reference into startMarkers, so a newly created marker is stored there and reused, off the
	// map and on again, at the next move.
	CWorldObject*& marker = startMarkers[n];
	if (marker)
	{
		marker->RemoveFromMap(0);
	}
	else if (palette.startMarkerDefinition >= 0)
	{
		marker = CreateObjectFromDefinition(palette.startMarkerDefinition, player->GetLevelPlayer(0), 1);
	}
	if (marker && IsMapObject(marker))
	{
		(void)static_cast<CMapObject*>(marker)->PlaceAtCell(x, y, 0, 0, 1);
	}
	// The description stores start points relative to the level's corner: with x0 = 16, cell 20 is
	// stored as 4. OnLevelAttached adds the corner back.
	CStartPoint& point = map->description.startPoints[n];
	(void)map->description.SetStartPoint(n, x - map->x0, y - map->y0);
	// Only the race bits are replaced; they follow the player's actual race, so race 3 sets both
	// bits (3 << 2 = 12).
	point.flags = (point.flags & ~StartRaceMask) | (static_cast<u32>(player->race & 3) << StartRaceShift);
	FillObjectList(eListStartPoints, objectCategory);
	return 1;
}

// Puts a marker on the map for each mark point the level has, by placing each point again at its
// own cell. PlacePoint removes a marker already standing there, so a repeated call does not double
// them.
void CMapEditor::ShowMarkPoints()
{
	CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return;
	}
	// PlacePoint reads its mode and id from members, so both are saved here and restored after the
	// loop.
	const u32 modes = EditorFlags & eEditorSubModes;
	EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | eEditorMarkPoints;
	const i32 current = markPointId;
	for (i32 id = 0; id < eMarkPoints; ++id)
	{
		i32 x = 0;
		i32 y = 0;
		i32 level = 0;
		i32 value = 0;
		if (map->FindPoint(static_cast<u32>(id), x, y, level, value))
		{
			markPointId = id;
			(void)PlacePoint(x, y, level);
		}
	}
	markPointId = current;
	EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | modes;
	if (modes & eEditorMarkPoints)
	{
		FillObjectList(eListMarkPoints, objectCategory);
	}
}

// Returns the player in slot @p number, creating it if the slot is empty. The race matters only on
// creation, and a value outside 1 to 3 becomes 1. Returns null for a bad number or a failed setup.
CPlayer* CMapEditor::MakeEditorPlayer(i32 number, i32 race)
{
	if (number < 0 || number >= ePlayers)
	{
		return nullptr;
	}
	if (PlayerTable[number])
	{
		return PlayerTable[number];
	}
	CPlayer* player = new CPlayer;
	// Each player owns one bit of a 16-bit mask: player 3 gets 1 << 3 = 8.
	if (!player->Setup(static_cast<u16>(1u << number), race >= 1 && race <= 3 ? race : 1, 1, 0, nullptr))
	{
		delete player;
		return nullptr;
	}
	// The slot is filled only after setup succeeded, so a failure leaves it empty.
	PlayerTable[number] = player;
	LoadPlayerBanner(player);
	if (CurrentLevel)
	{
		player->AddLevel(CurrentLevel, 0);
	}
	RevealLevel(player);
	return player;
}

// Deletes players that own nothing, makes sure a deleted local player is replaced and allies all
// players with each other. With @p showMessage set it also returns 0 and reports the players
// lacking a start point; otherwise it returns 1 whenever a level is loaded.
i32 CMapEditor::CheckPlayers(i32 showMessage)
{
	CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return 0;
	}
	i32 counts[ePlayers] = {};
	ForEachObject(*map,
				  [&](CWorldObject* object)
				  {
					  const i32 n = OwnerNumber(object);
					  // An object without an owner adds 0 to slot 0, which avoids indexing with
					  // -1.
					  counts[n >= 0 && n < ePlayers ? n : 0] += n >= 0 ? 1 : 0;
				  });
	i32 existing = 0;
	for (const CPlayer* player : PlayerTable)
	{
		existing += player ? 1 : 0;
	}
	const CLevelPlayer* localBefore = GetLocalPlayer();
	bool localChanged = false;
	// A lone player stays even if it owns nothing.
	if (existing > 1)
	{
		for (i32 n = 0; n < ePlayers; ++n)
		{
			if (!PlayerTable[n] || counts[n] > 0)
			{
				continue;
			}
			// Must be asked before the deletion, which frees the player and clears the local
			// player.
			const bool wasLocal = localBefore && localBefore->player == PlayerTable[n];
			DeleteEditorPlayer(n);
			if (wasLocal)
			{
				localChanged = true;
				localBefore = nullptr;
			}
		}
	}
	if (localChanged)
	{
		i32 first = -1;
		for (i32 n = 0; n < ePlayers && first < 0; ++n)
		{
			first = PlayerTable[n] ? n : -1;
		}
		// When no player is left, player 0 is created so that there is someone to be local.
		if (first < 0 && MakeEditorPlayer(0, 1))
		{
			first = 0;
		}
		if (first >= 0)
		{
			SetLocalPlayer(PlayerTable[first]->GetLevelPlayer(0));
			currentPlayerGlobal = first;
			// The prototype is made anew once the local player has changed.
			if (prototype)
			{
				prototype->Release();
				prototype = nullptr;
				(void)SelectPaletteDefinition();
			}
		}
	}
	for (CPlayer* player : PlayerTable)
	{
		for (const CPlayer* other : PlayerTable)
		{
			// The loops meet each pair in both orders, so the alliance ends up mutual.
			if (player && other && other != player && !(player->allyMask & other->ownBit))
			{
				player->AllyWith(other->ownBit);
			}
		}
	}
	lastMessage.clear();
	if (!showMessage)
	{
		return 1;
	}
	std::string missing;
	for (i32 n = 0; n < ePlayers; ++n)
	{
		if (PlayerTable[n] && !(map->description.startPoints[n].flags & CStartPoint::eSet))
		{
			missing += std::to_string(n) + ",";
		}
	}
	if (missing.empty())
	{
		return 1;
	}
	// Drops the trailing comma: "0,2," becomes "0,2".
	missing.pop_back();
	CCountedString text;
	(void)FormatDataText(text, Translate("translateEditorStartingPointRequired"), {missing.c_str()});
	lastMessage = text.Text();
	(void)ShowMessageBox(text.Text(), 0, nullptr, nullptr, nullptr, nullptr, 0);
	return 0;
}

// Finds objects on ground that doesn't suit them. With @p remove set they are taken off the map
// and the result is 1; otherwise 1 means none was found, and 0 that a question was put to the
// user, one is still open or no level is loaded.
i32 CMapEditor::CheckWrongObjects(i32 remove)
{
	if (EditorFlags & eEditorQuestion)
	{
		return 0;
	}
	CLevelMap* map = CurrentLevel;
	if (!map)
	{
		return 0;
	}
	// Objects stand at their ground as it is now before they are judged.
	i32 whole[4] = {map->x0, map->y0, map->x1, map->y1};
	(void)RefitObjectsToGround(whole);
	std::vector<CWorldObject*> wrong;
	ForEachObject(*map,
				  [&](CWorldObject* object)
				  {
					  // Markers and objects on other levels are not judged against the ground.
					  if (!IsMapObject(object) || static_cast<CMapObject*>(object)->Level() != 0 ||
						  IsStartOrMarkMarker(object))
					  {
						  return;
					  }
					  const i32 x = object->position.x >> 8;
					  const i32 y = object->position.y >> 8;
					  if (!map->Contains(x, y))
					  {
						  return;
					  }
					  const i32 cell = CellIndex(x, y);
					  // Water exactly as high as the ground already counts as flooding.
					  const bool flooded = (WaterLayer[cell] & WaterLevelMask) >= TerrainHeights[cell];
					  const i32 judged = IsOfClass(object, eClassBuilding)
											 ? eJudgedBuilding
											 : (IsOfClass(object, eClassMovingUnit) ? eJudgedUnit : eJudgedOther);
					  if (IsWrongPlace(judged, MovementKindOf(object), CellWords[cell] & 0xF, flooded))
					  {
						  // Removal waits until the walk is over, so each object needs its own
						  // reference until the loop below releases it.
						  object->AddRef();
						  wrong.push_back(object);
					  }
				  });
	const bool any = !wrong.empty();
	for (CWorldObject* object : wrong)
	{
		// A module taken with its building is no longer live.
		if (remove && IsLiveObject(object))
		{
			// A building needs the longer way, which also takes its modules and repairs the power
			// links; other objects simply leave the map.
			if (IsOfClass(object, eClassBuilding))
			{
				DeleteEditorObject(object);
			}
			else
			{
				object->RemoveFromMap(0);
			}
		}
		object->Release();
	}
	if (remove || !any)
	{
		return 1;
	}
	// Reset before its address goes to the message box, so that an earlier answer can't be taken
	// for this one.
	pendingResult = -1;
	lastMessage = Translate("translateEditorWrongObjects");
	(void)ShowMessageBox(lastMessage.c_str(), 1, nullptr, &pendingResult, nullptr, nullptr, 0);
	// While this flag is set, further calls return 0 at the top and no second question opens.
	EditorFlags |= eEditorQuestion;
	return 0;
}

// Takes a building off the map together with its connected modules, then lets the owner's
// remaining buildings look for power again. Does nothing for an object that is not live or not a
// building.
void CMapEditor::DeleteEditorObject(CWorldObject* object)
{
	if (!IsLiveObject(object) || !IsOfClass(object, eClassBuilding))
	{
		return;
	}
	CBuilding* building = static_cast<CBuilding*>(object);
	// Keeps the building valid through its own removal, up to the release at the end.
	building->AddRef();
	CLevelPlayer* owner = building->GetLevelPlayer();
	// The modules are gathered first: each leaves the building's list as it leaves the map.
	std::vector<CBuilding*> modules;
	for (i32 i = 0; i < building->GetConnectedCount(); ++i)
	{
		if (CBuilding* module = building->GetConnection(i))
		{
			module->AddRef();
			modules.push_back(module);
		}
	}
	for (CBuilding* module : modules)
	{
		if (IsLiveObject(module))
		{
			module->DisconnectFromPower();
			module->RemoveFromMap(0);
		}
		module->Release();
	}
	// Off the map a building still heads its power network: a plant's network is dissolved first, so that its
	// members look for power elsewhere. Taking a module off the map also takes it out of its parent.
	building->DisconnectFromPower();
	building->RemoveFromMap(0);
	RelinkPlayerBuildings(owner);
	const u32 tool = CurrentTool();
	const bool placing =
		markerModeActive || (tool == eToolObjects && objectCategory > 0 && paletteItem >= 0 && prototype);
	// The removal may have freed the ground under the cursor, so the pending placement is judged
	// again.
	if (placing && !cursorOutside)
	{
		(void)UpdatePlacementValid(lastCursorCell[0], lastCursorCell[1]);
	}
	building->Release();
}

// Searches for power for each building or module whose parent is no longer live or which is still
// waiting. Called after a removal has broken such links.
void CMapEditor::RelinkPlayerBuildings(CLevelPlayer* player)
{
	if (!player)
	{
		return;
	}
	for (CLazyList** list : {player->GetBuildingListAddress(), player->GetModuleList()})
	{
		// A copy of the live entries: a search for power may change the lists.
		std::vector<CBuilding*> live;
		i32 index = 0;
		while (CWorldObject* entry = NextLiveObject(*list, index))
		{
			// Steps past the entry just returned; without it the same one would be found again.
			++index;
			if (IsOfClass(entry, eClassBuilding))
			{
				entry->AddRef();
				live.push_back(static_cast<CBuilding*>(entry));
			}
		}
		for (CBuilding* building : live)
		{
			const CBuilding* parent = building->powerParent.Get();
			const bool broken = parent && !IsLiveObject(parent);
			// Checked for being live at this point, since an earlier search in this loop may have
			// changed things.
			if ((broken || building->waitingForPower) && IsLiveObject(building))
			{
				if (broken)
				{
					building->DisconnectFromPower();
				}
				// The waiting mark is cleared only on success, so an unpowered building is tried
				// again next time.
				if (building->FindPowerNetwork())
				{
					building->waitingForPower = 0;
				}
			}
			building->Release();
		}
	}
}

// Removes a marker and the mark point at its cell. Players' start markers are refused with 0, as
// they belong to startMarkers and go with their player.
i32 CMapEditor::DeleteMarker(CWorldObject* object)
{
	CLevelMap* map = CurrentLevel;
	if (!object || !map)
	{
		return 0;
	}
	for (CWorldObject* start : startMarkers)
	{
		if (start == object)
		{
			return 0;
		}
	}
	if (IsMapObject(object))
	{
		// The cell and level are read while the marker still stands on the map, because they
		// identify the point to remove.
		const i32 x = object->position.x >> 8;
		const i32 y = object->position.y >> 8;
		const i32 level = static_cast<CMapObject*>(object)->Level();
		RemoveMarkPointAt(*map, x, y, level);
		if (EditorFlags & eEditorMarkPoints)
		{
			FillObjectList(eListMarkPoints, objectCategory);
		}
	}
	if (object == heldObject)
	{
		Release(heldObject);
	}
	object->RemoveFromMap(0);
	return 1;
}

bool CMapEditor::IsStartOrMarkMarker(const CWorldObject* object) const
{
	return object && (object->definitionId == palette.startMarkerDefinition ||
					  object->definitionId == palette.markPointDefinition);
}

// Removes a player and whatever refers to it: its objects, start point, marker, prototype, held
// object, banner and minimap data. The player is deleted only after those, so none of them is left
// with a dangling owner.
void CMapEditor::DeleteEditorPlayer(i32 number)
{
	CLevelMap* map = CurrentLevel;
	if (number < 0 || number >= ePlayers || !PlayerTable[number])
	{
		return;
	}
	CPlayer* player = PlayerTable[number];
	if (map)
	{
		ForEachObject(*map,
					  [&](CWorldObject* object)
					  {
						  if (OwnerNumber(object) == number)
						  {
							  object->RemoveFromMap(0);
						  }
					  });
		(void)map->description.SetStartPoint(number, -1, -1);
	}
	if (startMarkers[number])
	{
		startMarkers[number]->RemoveFromMap(0);
		Release(startMarkers[number]);
	}
	if (prototype && OwnerNumber(prototype) == number)
	{
		Release(prototype);
	}
	if (heldObject && OwnerNumber(heldObject) == number)
	{
		Release(heldObject);
	}
	const CLevelPlayer* local = GetLocalPlayer();
	// Cleared without choosing a successor; CheckPlayers does that when it is the caller.
	if (local && local->player == player)
	{
		SetLocalPlayer(nullptr);
	}
	ClearPlayerBanner(player);
	ReleaseMinimapPlayer(player);
	PlayerTable[number] = nullptr;
	delete player;
	// If an item is still selected, its prototype is built again now that the old owner is gone.
	if (prototype == nullptr && paletteItem >= 0)
	{
		(void)SelectPaletteDefinition();
	}
}

// Brings the editor in line with a newly loaded level: players and markers from the start points,
// the resource total, a local player and the current tool.
void CMapEditor::OnLevelAttached(CLevelMap* level)
{
	if (!level)
	{
		return;
	}
	for (i32 n = 0; n < ePlayers; ++n)
	{
		// A copy, because PlacePoint below writes to this same entry.
		const CStartPoint point = level->description.startPoints[n];
		if (!(point.flags & CStartPoint::eSet))
		{
			continue;
		}
		const i32 race = static_cast<i32>((point.flags & StartRaceMask) >> StartRaceShift);
		if (!MakeEditorPlayer(n, race ? race : 1))
		{
			continue;
		}
		const u32 modes = EditorFlags & eEditorSubModes;
		const i32 current = currentPlayer;
		// PlacePoint takes its mode and player from members, so they are set for the call and put
		// back afterwards.
		EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | eEditorStartPoints;
		currentPlayer = n;
		(void)PlacePoint(level->x0 + point.x, level->y0 + point.y, 0);
		currentPlayer = current;
		EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | modes;
	}
	resourceTotal = 0;
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			// Summed over the level's own cells, with x1 and y1 excluded.
			resourceTotal += ResourceLayer[CellIndex(x, y)];
		}
	}
	(void)RecentreHeights(0);
	(void)CheckPlayers(0);
	if (!GetLocalPlayer())
	{
		i32 first = -1;
		for (i32 n = 0; n < ePlayers && first < 0; ++n)
		{
			// Prefers the lowest-numbered player that has a start point.
			first = PlayerTable[n] && (level->description.startPoints[n].flags & CStartPoint::eSet) ? n : -1;
		}
		// A level without a usable player gets player 0 with a start point in the middle: x0 = 0
		// and x1 = 128 give cell 64.
		if (first < 0 && MakeEditorPlayer(0, 1))
		{
			first = 0;
			const u32 modes = EditorFlags & eEditorSubModes;
			const i32 current = currentPlayer;
			EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | eEditorStartPoints;
			currentPlayer = 0;
			(void)PlacePoint((level->x0 + level->x1) / 2, (level->y0 + level->y1) / 2, 0);
			currentPlayer = current;
			EditorFlags = (EditorFlags & ~static_cast<u32>(eEditorSubModes)) | modes;
		}
		if (first >= 0)
		{
			SetLocalPlayer(PlayerTable[first]->GetLevelPlayer(0));
			currentPlayerGlobal = first;
		}
	}
	(void)CheckPlayers(0);
	const u32 tool = CurrentTool();
	// Passing through eToolNone makes the second call an actual change of tool.
	SetTool(eToolNone);
	SetTool(tool);
	cursorRect[0] = cursorRect[1] = cursorRect[2] = cursorRect[3] = 0;
}

// Drops the references held by the selection, the hand and the prototype first, then the players
// with their objects.
void CMapEditor::OnLevelDetached()
{
	(void)ClearSelection(nullptr);
	Release(heldObject);
	SetLocalPlayer(nullptr);
	Release(prototype);
	// Each player with its objects: nothing on the map keeps an owner that is gone.
	for (i32 n = 0; n < ePlayers; ++n)
	{
		DeleteEditorPlayer(n);
		// DeleteEditorPlayer returns early for an empty slot, so a marker left without a player is
		// released here.
		Release(startMarkers[n]);
	}
}
