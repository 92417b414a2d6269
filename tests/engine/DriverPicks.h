// Picks under the pointer made on each of the three drivers and checked against one table of expected results.
#pragma once

#include "gui/KeyboardState.h"
#include "render/Direct3DFixture.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

/**
 * Runs @p pickAll under OpenGL and Direct3D, then under OpenGL and Glide; each run appends to @p picked what it picked
 * for each case of @p expected, in order, and each run must give @p expected. @p where (case index) names a case in a
 * failure. The pointer is put back at the screen's corner afterwards.
 */
template <typename T, typename Where>
void ExpectSamePicksOnEachDriver(const std::function<void()>& pickAll, std::vector<T>& picked,
								 const std::vector<T>& expected, Where where)
{
	picked.clear();
	CFrame openGl;
	CFrame direct3D;
	Direct3DFixture::DrawWithBoth(pickAll, openGl, direct3D);
	(void)Direct3DFixture::CompareWithGlide(pickAll, 0);
	PointerX = PointerY = 0;
	const size_t n = expected.size();
	ASSERT_EQ(picked.size(), 4 * n) << "OpenGL, Direct3D, OpenGL, Glide";
	const char* const drivers[4] = {"OpenGL", "Direct3D", "OpenGL", "Glide"};
	for (size_t d = 0; d < 4; ++d)
	{
		for (size_t i = 0; i < n; ++i)
		{
			EXPECT_EQ(picked[d * n + i], expected[i]) << drivers[d] << " at " << where(i);
		}
	}
}
