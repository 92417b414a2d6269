/** @file
 * The builder's mesh shapes and their text form: polygons with normals, texture coordinates and a material each,
 * boxes, wedges, cylinders and cones, nodes with child nodes (barrels, rotors, animated parts), slots, lights and
 * footprint boxes, written as a mesh text (`.aod`) that names one material list for the whole model.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

using SVec = std::array<float, 3>;

/** The model textures a face can use; the hull and marking textures are chosen by the model's side. */
enum EModelTexture : int
{
	eTexHull,     ///< the side's armour plates (four damage images)
	eTexMark,     ///< the side's emblem in the owner's colour (side colour by damage images)
	eTexWindows,  ///< lit windows, self-lit
	eTexTracks,   ///< track links, scrolling in four steps
	eTexMetal,    ///< dark gun metal
	eTexGlow,     ///< energy glow, self-lit and scrolling
	eTexConcrete, ///< concrete slabs
	eTexRock,     ///< rough stone
	eTexSolar,    ///< solar cells
	eTexGlass,    ///< dark glass of domes and cockpits
	eTexFoliage,  ///< leaves and needles of the scenery's trees
	eTexCount
};

/** A shape being built in model coordinates (y as the game holds it; the text gets -y). */
struct SShape
{
	std::vector<SVec> vertices;
	std::vector<std::array<float, 2>> uvs; ///< one per vertex
	std::vector<SVec> normals;
	std::vector<std::array<int, 7>> faces; ///< a, b, c, na, nb, nc, material
	/** The material of the polygons added next. */
	int material = eTexHull;

	/** A flat polygon (convex, corners in order) facing @p normal, with texture coordinates projected along the
	 * normal's largest axis. */
	void Polygon(const std::vector<SVec>& corners, const SVec& normal);

private:
	void AddFlat(const std::vector<SVec>& corners, const SVec& normal);
	void Triangle(int a, int b, int c, int n);
};

SVec Normalised(const SVec& v);

/** A box from (x0, y0, z0) to (x1, y1, z1); with @p slope the top's +x edge lies @p slope lower (a wedge). */
void AddBox(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1, float slope = 0);
/** The four sides of a box without its top and bottom: a band wrapped round a block it is laid on. */
void AddBand(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1);
/** A box whose top is @p inset smaller on every side than its base (a frustum of a pyramid). */
void AddFrustum(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1, float inset);
/**
 * A cylinder (or cone when @p r1 differs from @p r0) along @p axis (0 x, 1 y, 2 z) from @p a0 to @p a1 about the
 * point (@p p, @p q) of the two other axes in order, radius @p r0 at a0 and @p r1 at a1.
 */
void AddCylinder(SShape& shape, int axis, float a0, float a1, float p, float q, float r0, float r1, int segments = 8);
/** A dome (a half sphere of @p rings rings) of radius @p r on the point (x, y, z); a negative radius turns it
 * downward. */
void AddDome(SShape& shape, float x, float y, float z, float r, int rings = 3, int segments = 10);
/** An octahedron of radii @p rx, @p ry, @p rz on (x, y, z), its corners moved by @p jitter (a seeded roughness). */
void AddCrystal(SShape& shape, float x, float y, float z, float rx, float ry, float rz, unsigned jitter = 0);

/** A slot line: code, index and point (text coordinates); the slot faces +x. */
struct SSlot
{
	const char* code;
	int index;
	float x, y, z;
};

/** One object block: its entries (position, barrel, rotor, animation lines), its shape and its child blocks. */
struct SNode
{
	std::string name;
	std::string entries;
	SShape shape;
	std::vector<SNode> children;
};

/** A whole model: the root node, footprint boxes, slots and lights of the root; the side names the textures. */
struct SModel
{
	std::string name;
	std::string side; ///< "RIR", "ED", "LC" or empty (neutral)
	SNode root;
	std::vector<std::array<int, 2>> boxes;
	float boxHeight = 0;
	std::vector<SSlot> slots;
	std::vector<std::string> lights; ///< "Light ..." and "Omni ..." lines
};

/** The texture file (under Textures) of @p texture for @p side. */
std::string ModelTextureName(EModelTexture texture, const std::string& side);
/** The mesh text of @p model; the material list holds the textures its faces use, in the order of EModelTexture. */
std::string MeshText(const SModel& model);
