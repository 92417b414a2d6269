// The computer player's weather control: a side raises one as soon as weather comes to its level (it charges for
// 18,000 ticks before it can calm the sky) and, once it is charged, calms the weather that lies over its buildings or
// its units.
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/Command.h"

namespace
{
/** The weather control each side orders (indexed by side 1..3), and its building kind. */
const char* const WeatherControlNames[3] = {"RIR_WeatherControl", "ED_WeatherControl", "LC_WeatherControl"};
constexpr i32 WeatherControlKind = 24;
/** The weather control's work state once it is fully charged, and its order that clears the sky over a cell. */
constexpr i32 WeatherCharged = 37;
constexpr u16 CommandClearSky = CBuilding::eCommandRain + 5;
/** Money a side keeps for its base before it orders a weather control. */
constexpr i32 WeatherControlReserve = 0;

/** The cell of the first live object of @p list (in list order) that stands under weather on @p map; false when none
 * does. */
bool FirstUnderWeather(CLazyList* list, const CLevelMap& map, i32& x, i32& y)
{
	for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
	{
		const i32 cx = object->position.x >> 8;
		const i32 cy = object->position.y >> 8;
		if (map.IsWeatherAreaAt(cx, cy))
		{
			x = cx;
			y = cy;
			return true;
		}
	}
	return false;
}
} // namespace

const char* CPlayerAI::WeatherControlName() const
{
	const i32 side = GetSide();
	return side >= 1 && side <= 3 ? WeatherControlNames[side - 1] : nullptr;
}

void CPlayerAI::WeatherControlStep()
{
	if (IsNotComputerControlled() || !LevelPlayer)
	{
		return;
	}
	CLevelMap* map = LevelPlayer->GetLevelMap();
	if (!map)
	{
		return;
	}
	CBuilding* control = nullptr;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		CBuilding* building = dynamic_cast<CBuilding*>(object);
		if (building && building->buildingKind == WeatherControlKind)
		{
			control = building;
			break;
		}
	}
	if (!control)
	{
		// Only where weather comes (no level's sky changes by itself), and after the research centre (kind 15 of the
		// name table): the base that earns and builds the army comes first.
		if (map->IsWeatherActive() && LevelPlayer->money >= WeatherControlReserve && CountBuildings(15) > 0 &&
			CountBuildings(eWeatherControlOrderKind) == 0)
		{
			(void)RequestBuilding(eWeatherControlOrderKind, -1, -1, -1, 0);
		}
		return;
	}
	i32 x = 0;
	i32 y = 0;
	if (control->GetWorkState() != WeatherCharged || !map->IsWeatherActive() ||
		!(FirstUnderWeather(LevelPlayer->GetBuildingList(), *map, x, y) ||
		  FirstUnderWeather(*LevelPlayer->GetUnitList(), *map, x, y)))
	{
		return;
	}
	CCommand* command = NewAICellCommand(CommandClearSky, x, y, 0);
	(void)control->StartCommand(command);
	command->Release();
}
