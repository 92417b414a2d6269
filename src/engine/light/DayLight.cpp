/*
 * Turns a game tick into the light of that moment. The tick becomes a day step, the step picks two
 * neighbouring phases and a blend factor, and the blended values go to SceneLight, DayAmbient and
 * DayLight. The sun's direction, heading and shadow factor come from the step itself, not from the
 * phase table. The tunnel branch runs last and overwrites part of this result. InitDayPhaseTable
 * has to run before the first SetDayLight, because the table starts out all zero and would blend
 * to black.
 */
#include "engine/light/DayLight.h"

#include "base/GameTick.h"
#include "engine/view/View.h"
#include "render/SceneLight.h"

#include <cmath>

SDayPhase DayPhaseTable[DayPhaseCount] = {};
SDayLight DayLight = {};
float DayAmbient[3] = {};

namespace
{
/** sin (35/256 of a turn): the tilt of the sun's path. */
constexpr float SunTilt = 0.7572f;
constexpr float TwoPi = 6.28318f;

SDayPhase MakePhase(const float (&fog)[3], float ambient, const float (&diffuse)[3], float weather, float rainAlpha,
					float rangeA, float rangeB, float rangeC)
{
	SDayPhase phase = {};
	for (int c = 0; c < 3; ++c)
	{
		phase.FogColor[c] = fog[c];
		phase.Ambient[c] = ambient;
		phase.Diffuse[c] = diffuse[c];
		phase.RainColor1[c] = phase.RainColor2[c] = phase.SnowColor1[c] = phase.SnowColor2[c] = weather;
	}
	phase.RainColor1[3] = rainAlpha;
	phase.SnowColor1[3] = 255;
	phase.RangeA = rangeA;
	phase.RangeB = rangeB;
	phase.RangeC = rangeC;
	return phase;
}

void Blend(float* out, const float* from, const float* to, int n, float t)
{
	for (int i = 0; i < n; ++i)
	{
		out[i] = from[i] + (to[i] - from[i]) * t;
	}
}
} // namespace

void InitDayPhaseTable()
{
	// Phases 0 and 1 are equal, as are 3 and 4, so the blend between them stays flat: night and
	// full day each hold for 86 steps, a sixth of the day.
	DayPhaseTable[0] = MakePhase({0, 0, 0}, 0.05f, {0.25f, 0.25f, 0.25f}, 0.5f, 48, 2, 1, 0);
	DayPhaseTable[1] = DayPhaseTable[0];
	DayPhaseTable[2] = MakePhase({0.5f, 0.5f, 0.5f}, 0.25f, {0.4f, 0.4f, 0.4f}, 0.8f, 48, 4, 1.3f, 0);
	DayPhaseTable[3] = MakePhase({0.7f, 0.7f, 0.7f}, 0.35f, {0.75f, 0.75f, 0.6f}, 1.0f, 56, 4, 1, -100);
	DayPhaseTable[4] = DayPhaseTable[3];
	DayPhaseTable[5] = MakePhase({0.6f, 0.4f, 0.3f}, 0.3f, {0.65f, 0.4f, 0.35f}, 0.8f, 48, 2, 1, 0);
	// Dusk's ambient is not grey.
	DayPhaseTable[5].Ambient[1] = 0.2f;
	DayPhaseTable[5].Ambient[2] = 0.15f;
}

void SetDayLight(u32 tick, int tunnel, float tunnelBrightness)
{
	// Taking the remainder first keeps the addition from wrapping near the top of u32. Tick 4096
	// gives d = 4139 and a = 130, so p = 1 and t = 44 / 86, about halfway from phase 1 to phase 2.
	const u32 d = (tick % DayTicks + 43) % DayTicks;
	const i32 a = static_cast<i32>(d * DaySteps / DayTicks);
	const i32 p = a / DayPhaseSteps;
	const SDayPhase& from = DayPhaseTable[p];
	const SDayPhase& to = DayPhaseTable[(p + 1) % DayPhaseCount];
	const float t = static_cast<float>(a - DayPhaseSteps * p) / DayPhaseSteps;

	Blend(SceneLight.Ambient, from.Ambient, to.Ambient, 3, t);
	Blend(DayAmbient, from.Ambient, to.Ambient, 3, t);
	Blend(SceneLight.Diffuse, from.Diffuse, to.Diffuse, 3, t);
	for (int c = 0; c < 3; ++c)
	{
		// A tunnel view sets AmbientDeep, so it is cleared here for the next day view.
		SceneLight.AmbientDeep[c] = 0;
		SceneLight.DiffuseDeep[c] = 0;
	}
	Blend(DayLight.RainColor1, from.RainColor1, to.RainColor1, 4, t);
	Blend(DayLight.RainColor2, from.RainColor2, to.RainColor2, 4, t);
	Blend(DayLight.SnowColor1, from.SnowColor1, to.SnowColor1, 4, t);
	Blend(DayLight.SnowColor2, from.SnowColor2, to.SnowColor2, 4, t);
	Blend(DayLight.FogColor, from.FogColor, to.FogColor, 3, t);
	Blend(&DayLight.RangeA, &from.RangeA, &to.RangeA, 1, t);
	Blend(&DayLight.RangeB, &from.RangeB, &to.RangeB, 1, t);
	Blend(&DayLight.RangeC, &from.RangeC, &to.RangeC, 1, t);
	DayLight.DayTime = a;

	// The sun runs once round a day on a path tilted toward the south.
	const float angle = static_cast<float>(a) * TwoPi / DaySteps;
	const float x = std::sin(angle);
	const float y = -std::cos(angle) * SunTilt;
	const float s = x * x + y * y;
	// The root is taken as positive, so the light comes from above at night too; the test guards
	// against s rounding to just over 1.
	const float z = s < 1 ? std::sqrt(1 - s) : 0.0f;
	const float length = std::sqrt(s + z * z);
	SceneLight.LightDirection[0] = x / length;
	SceneLight.LightDirection[1] = y / length;
	SceneLight.LightDirection[2] = z / length;
	DayLight.ShadowFactor = std::sqrt(s) / (z + 1);
	const i32 n = static_cast<i32>(std::atan2(y, x) * 256 / TwoPi);
	// The second + 256 and % 256 bring a negative remainder into 0..255. At step 0 the direction
	// is (0, -0.7572), n is -64 and the heading is 0.
	DayLight.SunHeading = ((-64 - n) % 256 + 256) % 256;

	if (tunnel != 0)
	{
		for (int c = 0; c < 3; ++c)
		{
			DayLight.FogColor[c] = 0;
			SceneLight.Diffuse[c] = 0;
			SceneLight.DiffuseDeep[c] = 0;
			SceneLight.Ambient[c] = DayAmbient[c] = SceneLight.AmbientDeep[c] = tunnelBrightness;
		}
		SceneLight.LightDirection[0] = 0.707f;
		SceneLight.LightDirection[1] = 0.707f;
		SceneLight.LightDirection[2] = 1.7f;
	}
}

float TunnelLightColor[3] = {0.3f, 0.3f, 0.3f};

void UpdateDayLight()
{
	SetDayLight(GameTickCounter, CurrentView.CurrentCamera.Layer != 0, TunnelLightColor[0]);
}
