#include "engine/frame/TexelCalibration.h"

#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/TexelWrite.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

namespace
{
/** Candidate values; a 3-bit field of a candidate indexes them (indices above 1 give no offset). */
const float ScreenOffsets[8] = {0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const float TextureOffsets[8] = {1025.0f / 65536.0f, -1023.0f / 65536.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

/** Candidates whose first three fields reach 4 are skipped. */
constexpr u32 HighFieldBits = 0x124;
constexpr u32 CandidateCount = 4096;
/** A candidate that lights pixels outside the pattern loses against any that does not. */
constexpr u64 Disqualified = 0xFFFFFFFFull << 32;
constexpr u64 EdgeWeight = 10000000;

constexpr i32 Side = CalibrationSide;
/** The read-back of the pattern with the row below and the column right of it. */
constexpr i32 ReadSide = Side + 1;

/** A channel of a read or pattern pixel as compared: the low three bits never count. */
i64 Channel(u32 pixel, i32 shift)
{
	return static_cast<i64>((pixel >> shift) & 0xF8);
}

u64 Square(i64 v)
{
	return static_cast<u64>(v * v);
}

/** Squared colour distance between the drawn pattern and the texels. */
u64 PatternError(const u32* read)
{
	u64 error = 0;
	for (i32 row = 0; row < Side; ++row)
	{
		for (i32 column = 0; column < Side; ++column)
		{
			const u32 seen = read[row * ReadSide + column];
			const u32 wanted = CalibrationTexel(static_cast<u32>(row), static_cast<u32>(column));
			for (i32 shift = 0; shift < 24; shift += 8)
			{
				error += Square(Channel(seen, shift) - Channel(wanted, shift));
			}
		}
	}
	return error;
}

/** What the quad spilled into the row below it and the column right of it. */
u64 EdgeError(const u32* read)
{
	u64 error = 0;
	for (i32 k = 0; k < Side; ++k)
	{
		const u32 below = read[Side * ReadSide + k];
		const u32 right = read[k * ReadSide + Side];
		error += EdgeWeight * (Square(Channel(below, 16)) + Square(Channel(right, 16)));
		error += Square(Channel(below, 8)) + Square(Channel(below, 0)) + Square(Channel(right, 8)) +
				 Square(Channel(right, 0));
	}
	return error;
}

/**
 * True when any of the first 32 pixels of the rectangle shows colour. Only the colour bits count: back ends whose
 * read-back carries alpha 0xFF (or a frame buffer without alpha bits) read black as 0xFF000000, and testing the whole
 * word would disqualify every candidate there.
 */
bool AnyColourIn(i32 left, i32 top, i32 right, i32 bottom)
{
	u32 pixels[2 * ReadSide] = {};
	CRenderDriver::ReadScreenRect(left, top, right, bottom, pixels);
	for (i32 i = 0; i < Side; ++i)
	{
		if ((pixels[i] & 0xFFFFFF) != 0)
		{
			return true;
		}
	}
	return false;
}

/** Draws the pattern with candidate @p c and answers its error; false when the frame was refused. */
bool MeasureCandidate(CTexture* pattern, u32 c, u64& error)
{
	++FrameNumber;
	const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	if (!CRenderDriver::BeginFrame(black, 1))
	{
		return false;
	}
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::DrawScreenQuad(0.0f, static_cast<float>(ScreenWidth), 0.0f, static_cast<float>(ScreenHeight), 0.0f,
								  0.0f, 0.0f, 0.0f, 0xFF000000u, 0.001f);
	const float x1 = ScreenOffsets[c & 7];
	const float x2 = ScreenOffsets[(c >> 3) & 7];
	const float s1 = TextureOffsets[(c >> 6) & 7];
	const float s2 = TextureOffsets[(c >> 9) & 7];
	SelectTexture(pattern, 0, FullDetail);
	// Unfiltered, as the text and the GUI draw their texels: a back end that samples a little off a texel's centre
	// would blend neighbours under the filter whichever offsets it is given.
	CRenderDriver::SetBilinearFilter(0);
	CRenderDriver::DrawScreenQuad(x1, x2 + Side, x1, x2 + Side, s1, s2 + 1.0f, s1, s2 + 1.0f, 0xFFFFFFFFu, 0.001f);
	CRenderDriver::SetBilinearFilter(1);
	(void)CRenderDriver::EndFrame(0);

	u32 read[ReadSide * ReadSide] = {};
	CRenderDriver::ReadScreenRect(0, 0, Side, Side, read);
	error = PatternError(read) + EdgeError(read);
	if (AnyColourIn(Side, 0, Side + 1, Side) || AnyColourIn(0, Side, Side, Side + 1))
	{
		error |= Disqualified;
	}
	return true;
}
} // namespace

u32 CalibrationTexel(u32 row, u32 column)
{
	const u32 r = row & 3;
	const u32 k = column & 3;
	const bool dot = r != 0 && k != 0 && r + k < 4;
	return dot || (row < 8 && column < 8) || column == 0 ? 0xFFFFFFFFu : 0xFF000000u;
}

void CalibrateTexelAlignment()
{
	if (CalibrationPending == 0)
	{
		return;
	}
	CTexture* pattern = CreatePatternTexture(Side, CalibrationTexel);
	u64 bestError = 0x00FFFFFFFFFFFFFFull;
	u32 best = 0;
	for (u32 c = 0; c < CandidateCount; ++c)
	{
		if (c & HighFieldBits)
		{
			continue;
		}
		u64 error = 0;
		if (!MeasureCandidate(pattern, c, error))
		{
			// A lost device: try again from the start with the next frame.
			(void)ReleaseTexture(pattern);
			return;
		}
		if (error < bestError)
		{
			bestError = error;
			best = c;
		}
	}
	CalibrationPending = 0;
	GraphX1 = ScreenOffsets[best & 7];
	GraphX2 = ScreenOffsets[(best >> 3) & 7];
	GraphS1 = TextureOffsets[(best >> 6) & 7];
	GraphS2 = TextureOffsets[(best >> 9) & 7];
	(void)ReleaseTexture(pattern);
}
