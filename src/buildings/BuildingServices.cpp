// Small services of single building kinds: the weather control's charge and orders, the headquarters' computer-player
// modes and the transport centre's questions to the player.
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"

namespace
{
/** Work states of the weather control. */
enum : i32
{
	eCharging = 36,
	eCharged = 37,
	eLaunching = 38,
};

/** Charge ticks of a full weather control. */
constexpr i32 FullCharge = 18000;
/** From this charge on the panel offers the small orders and is refreshed every tick. */
constexpr i32 SmallOrderCharge = 9000;

/** Radius, rise, full and fall ticks shared by the weather orders. */
constexpr i32 WeatherRadius = 30;
constexpr i32 WeatherRise = 300;
constexpr i32 WeatherFall = 300;
constexpr i32 LongWeather = 2000;
constexpr i32 ShortWeather = 1200;
constexpr i32 WeatherIntensity = 10;
} // namespace

void CBuilding::UpdateWeatherControl()
{
	if (workState == eCharging)
	{
		if (++workTicks > FullCharge - 1)
		{
			workTicks = FullCharge;
			workState = eCharged;
			SetChanged();
		}
		else if (workTicks >= SmallOrderCharge)
		{
			SetChanged();
		}
		return;
	}
	if (workState != eLaunching)
	{
		return;
	}
	if (animation[2] < TrackFrames(model, 2) - 1)
	{
		(void)AdvanceTrack(2);
		return;
	}
	animation[2] = 0;
	StartWeather(weatherSettings[0], weatherSettings[1], weatherSettings[2]);
	workTicks = 0;
	workState = eCharging;
}

void CBuilding::StartWeather(i32 x, i32 y, i32 order)
{
	CLevelMap* map = GetLevelMap();
	if (!map)
	{
		return;
	}
	switch (order)
	{
	case 0:
		(void)map->Rain(x, y, WeatherRadius, WeatherRise, LongWeather, WeatherFall, WeatherIntensity);
		return;
	case 1:
		(void)map->Snow(x, y, WeatherRadius, WeatherRise, LongWeather, WeatherFall, WeatherIntensity);
		return;
	case 2:
		(void)map->Storm(x, y, WeatherRadius, WeatherRise, ShortWeather, WeatherFall, WeatherIntensity, 2, 5);
		return;
	case 3:
		(void)map->MeteorRain(x, y, WeatherRadius, WeatherRise, ShortWeather, WeatherFall, 2, 5, -1, -1);
		return;
	case 4:
		(void)map->Wind(WeatherRise, ShortWeather, WeatherFall, WeatherIntensity,
						HeadingTowards(x - CellX(), y - CellY()));
		return;
	case 5:
		map->CalmWeatherAt(x, y);
		return;
	default:
		return;
	}
}

void CBuilding::SetHeadquartersMode(i32 bit)
{
	if (!owner || buildingKind != 13)
	{
		return;
	}
	// A mode another headquarters holds stays with it.
	if (owner->IsHeadquartersAIModeOn(bit) && headquartersMode != bit)
	{
		return;
	}
	if (headquartersMode != 255)
	{
		(void)owner->SetHeadquartersAIMode(headquartersMode, 0);
		headquartersMode = 255;
	}
	(void)owner->SetHeadquartersAIMode(bit, 1);
	headquartersMode = static_cast<u8>(bit);
	// A headquarters that does not work hands its mode to the computer player when it starts working (SetWorking).
	if (working && switchedOn && !(flags & eFlagDisabled))
	{
		(void)owner->NotifyHeadquartersAIMode(bit, 1);
	}
}

void CBuilding::StopHeadquartersMode()
{
	if (buildingKind == 13 && headquartersMode != 255 && owner)
	{
		(void)owner->SetHeadquartersAIMode(headquartersMode, 0);
		headquartersMode = 255;
	}
}

i32 CBuilding::IsTransporterComing()
{
	return owner && owner->player ? owner->player->IsTransporterComingFor(this) : 0;
}

i32 CBuilding::GetTransporterSeconds()
{
	const i32 rate = static_cast<i32>(GetTickRate());
	if (!owner || !owner->player || rate <= 0)
	{
		return 0;
	}
	return owner->player->GetTransporterArrivalTime(this) / rate;
}
