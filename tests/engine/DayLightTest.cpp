/*
 * Checks the light computed for a tick of the day: ambient and fog colours blended between phases,
 * the sun's direction and heading, and the fixed light of the tunnel view. SetDayLight leaves its
 * results in the globals DayLight, SceneLight and DayAmbient, so each test sets its own tick
 * before reading them. Tests name a day time and TickOfDayTime turns it into a tick by search.
 */
#include "engine/light/DayLight.h"

#include "render/SceneLight.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
/** The first tick whose day time is @p dayTime. */
u32 TickOfDayTime(i32 dayTime)
{
	for (u32 tick = 0; tick < 2 * DayTicks; ++tick)
	{
		// The offset of 43 ticks puts tick 0 at day time 1, not 0. A day time that no tick reaches
		// falls through to tick 0.
		if (((tick % DayTicks + 43) % DayTicks) * DaySteps / DayTicks == static_cast<u32>(dayTime))
		{
			return tick;
		}
	}
	return 0;
}

class DayLightTest : public ::testing::Test
{
protected:
	void SetUp() override { InitDayPhaseTable(); }
};
} // namespace

TEST_F(DayLightTest, DayTimeAndPhaseBlend)
{
	SetDayLight(0, 0, 0);
	EXPECT_EQ(DayLight.DayTime, 1) << "tick 0 is early in the night";
	EXPECT_NEAR(SceneLight.Ambient[0], 0.05f, 1e-6f);

	// Phases lie 86 steps apart and values blend linearly between them. Day time 473 is 43 steps
	// past dusk at 430, so green is halfway from 0.2 to 0.05, which is 0.125, and fog red is 0.3.
	const struct
	{
		i32 dayTime;
		float ambientGreen;
		float fogRed;
		float rangeC;
	} cases[] = {
		{86, 0.05f, 0.0f, 0.0f},                                      // exactly phase 1
		{172, 0.25f, 0.5f, 0.0f},                                     // exactly phase 2 (dawn)
		{258 + 43, 0.35f + 0.0f, 0.7f, -100.0f},                      // inside the day
		{430, 0.2f, 0.6f, 0.0f},                                      // dusk
		{473, 0.2f + (0.05f - 0.2f) * 43 / 86, 0.6f * 43 / 86, 0.0f}, // dusk toward night: the day wraps
		{85, 0.05f, 0.0f, 0.0f},                                      // night, phases 0 and 1 alike
		{171, 0.05f + 0.2f * 85 / 86, 0.5f * 85 / 86, 0.0f},          // almost phase 2
	};
	for (const auto& k : cases)
	{
		SetDayLight(TickOfDayTime(k.dayTime), 0, 0);
		// Stops if the search formula and SetDayLight disagree about the day time.
		ASSERT_EQ(DayLight.DayTime, k.dayTime);
		EXPECT_NEAR(SceneLight.Ambient[1], k.ambientGreen, 1e-5f) << "day time " << k.dayTime;
		EXPECT_NEAR(DayAmbient[1], k.ambientGreen, 1e-5f) << "day time " << k.dayTime;
		EXPECT_NEAR(DayLight.FogColor[0], k.fogRed, 1e-5f) << "day time " << k.dayTime;
		EXPECT_NEAR(DayLight.RangeC, k.rangeC, 1e-4f) << "day time " << k.dayTime;
	}
}

TEST_F(DayLightTest, SunStaysAboveTheHorizonAndHasUnitDirection)
{
	for (u32 tick = 0; tick < DayTicks; tick += 97)
	{
		SetDayLight(tick, 0, 0);
		const float* l = SceneLight.LightDirection;
		ASSERT_GE(l[2], 0.0f) << "tick " << tick;
		ASSERT_NEAR(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], 1.0f, 1e-4f) << "tick " << tick;
		ASSERT_GE(DayLight.SunHeading, 0);
		ASSERT_LT(DayLight.SunHeading, 256);
	}
	// At day time 129 (a quarter of the day) the sun stands in the east: x = 1, y = 0.
	SetDayLight(TickOfDayTime(129), 0, 0);
	EXPECT_NEAR(SceneLight.LightDirection[0], 1.0f, 1e-3f);
	EXPECT_NEAR(DayLight.ShadowFactor, 1.0f, 1e-3f);
	EXPECT_EQ(DayLight.SunHeading, 192);
}

TEST_F(DayLightTest, TunnelViewIsBlackWithFixedLight)
{
	SetDayLight(TickOfDayTime(300), 0, 0);
	const i32 heading = DayLight.SunHeading;
	// The same tick again, so the heading must match the surface one.
	SetDayLight(TickOfDayTime(300), 1, 0.4f);
	for (int c = 0; c < 3; ++c)
	{
		EXPECT_EQ(DayLight.FogColor[c], 0.0f);
		EXPECT_EQ(SceneLight.Diffuse[c], 0.0f);
		EXPECT_EQ(SceneLight.Ambient[c], 0.4f);
		EXPECT_EQ(SceneLight.AmbientDeep[c], 0.4f);
		EXPECT_EQ(DayAmbient[c], 0.4f);
	}
	// Not a unit vector, unlike the surface light.
	EXPECT_EQ(SceneLight.LightDirection[2], 1.7f);
	EXPECT_EQ(DayLight.SunHeading, heading);
}
