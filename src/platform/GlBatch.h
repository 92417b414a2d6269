/** @file
 * Triangles gathered for OpenGL and handed to it in vertex arrays: one `glDrawArrays` for every run of triangles drawn
 * under the same state, where immediate mode costs a `glBegin`/`glEnd` (and, in Mesa, a draw of its own) per
 * triangle.
 *
 * The owner appends the three vertices of each triangle and calls `Flush` before anything that changes or reads
 * OpenGL state (texture bind, enable and disable, blend, depth, fog, matrices, viewport, clear, read-back, swap):
 * gathered triangles are drawn under the state current at the flush, not at the append. Main thread only, like every
 * OpenGL call.
 */
#pragma once

#include "platform/Types.h"

/** One vertex of a gathered triangle, laid out as the interleaved arrays read it. */
struct CGlVertex
{
	float x, y, z;
	float r, g, b, a;
	float u, v;
	/** The fog coordinate: 0 no fog, 1 the fog colour (used only where the library has fog coordinates). */
	float fog;
};

/**
 * Sets OpenGL's fog to read the vertices' fog coordinates as `CGlVertex::fog` means them: linear from 0 (no fog) to 1
 * (the fog colour). Fog itself stays switched as it was.
 */
void GlUseFogCoordinates();

/**
 * Switches texturing on and binds texture @p name with these filters and wrap modes, which OpenGL keeps per texture.
 */
void GlBindTextureWith(u32 name, u32 minFilter, u32 magFilter, u32 wrapS, u32 wrapT);

class CGlBatch
{
public:
	/** Vertices held before the batch draws by itself: a whole number of triangles. */
	static constexpr i32 Capacity = 3 * 1024;

	/**
	 * Appends one vertex; every three make a triangle. A full batch draws and empties itself after the triangle that
	 * fills it. In immediate mode the vertex goes to OpenGL at once, each triangle between its own `glBegin`/`glEnd`.
	 */
	void Add(const CGlVertex& vertex);
	/**
	 * Draws the whole triangles gathered with one `glDrawArrays` and empties the batch of them; nothing when there
	 * are none.
	 */
	void Flush();
	/**
	 * Empties the batch without drawing (the context it was gathered for is gone, or a new one starts). The client
	 * arrays, on and pointed at the batch from the first draw, are set again at the next.
	 */
	void Discard();

	/**
	 * Chooses vertex arrays when the bound entry points allow them (the array calls, and the fog coordinate array
	 * where the library has fog coordinates), immediate mode otherwise. Call after binding the entry points.
	 */
	void ChooseMode();
	/** Immediate mode on or off (what is gathered is drawn first); arrays need their entry points bound. */
	void SetImmediate(bool on);
	[[nodiscard]] bool IsImmediate() const { return immediate; }

	/** Number of vertices gathered and not yet drawn. */
	[[nodiscard]] i32 Pending() const { return count; }
	/** Number of `glDrawArrays` calls made since the last `ResetDrawCount`. */
	[[nodiscard]] u64 DrawCount() const { return drawCount; }
	void ResetDrawCount() { drawCount = 0; }

private:
	void EmitImmediate(const CGlVertex& vertex);

	CGlVertex vertices[Capacity] = {};
	i32 count = 0;
	bool immediate = true;
	bool arraysOn = false;
	u64 drawCount = 0;
};
