/*
 * Checks which of three stub vertex transforms SelectTransformVariant makes active for a given
 * mode, SSE flag and GraphVariri, comparing function addresses.
 */
#include "engine/settings/GraphicsSettings.h"

#include "base/CpuInfo.h"
#include "engine/frame/FrameStatistics.h"
#include "render/RenderDriver.h"

#include <gtest/gtest.h>

namespace
{
// The stubs return different values so that a linker folding identical functions cannot give two
// of them one address.
i32 TransformA(CVertexBlock*)
{
	return 1;
}
i32 TransformB(CVertexBlock*)
{
	return 2;
}
i32 TransformC(CVertexBlock*)
{
	return 3;
}
} // namespace

TEST(GraphicsSettingsTest, TransformVariantFollowsTheProcessorAndTheSwitch)
{
	CRenderDriver::TransformVerticesX87 = TransformA;
	CRenderDriver::TransformVerticesFast = TransformB;
	CRenderDriver::TransformVerticesSimple = TransformC;
	const u32 sse = CpuSseUsable;
	const i32 variri = GraphVariri;
	struct Case
	{
		u32 sse;
		i32 variri;
		i32 mode;
		i32 (*want)(CVertexBlock*);
	};
	// Mode 0 gives the fast variant only with both flags at 1.
	const Case cases[] = {
		{1, 1, 0, TransformB}, {0, 1, 0, TransformA}, {1, 0, 0, TransformA},
		{0, 0, 0, TransformA}, {1, 1, 3, TransformC},
	};
	for (const Case& c : cases)
	{
		// Without this, the second and third x87 rows could pass on the pointer left by the row
		// before.
		CRenderDriver::TransformVertices = nullptr;
		CpuSseUsable = c.sse;
		GraphVariri = c.variri;
		SelectTransformVariant(c.mode);
		EXPECT_EQ(CRenderDriver::TransformVertices, c.want) << c.sse << c.variri << c.mode;
	}
	// Any other mode leaves the active transform as it is.
	SelectTransformVariant(1);
	// TransformC remains from the table's last row, mode 3.
	EXPECT_EQ(CRenderDriver::TransformVertices, TransformC);
	CpuSseUsable = sse;
	GraphVariri = variri;
	ClearRenderDriverTable();
}
