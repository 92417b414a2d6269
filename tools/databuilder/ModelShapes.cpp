/*
 * Builds the geometry of the sample models and writes it as mesh text. The Add functions work out
 * corners and outward normals and hand each face to Polygon, which cuts large quads; AddFlat then
 * appends the points and splits the face into triangles, and Triangle settles their winding. A
 * shape's current material is read as its faces are added, so it must be set beforehand. MeshText
 * comes last: it finds the materials in use, numbers them, then writes the tree of nodes. In
 * memory y has the opposite sign to the text and is turned only on writing.
 */
#include "databuilder/ModelShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{
constexpr float ShapeTwoPi = 6.2831853f;

/** Texture repeats per cell of each material (the projected coordinates are multiplied by it). */
constexpr float ShapeTextureRepeat[eTexCount] = {2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 2.0f, 1.0f, 2.0f, 2.0f, 1.0f, 2.0f};

// Six significant digits without trailing zeros: 0.5 gives "0.5" and 2 gives "2".
std::string ShapeNumber(float value)
{
	char text[32];
	std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
	return text;
}

/** A point on an axis-aligned circle: @p along on @p axis, (c, s) on the two other axes in order. */
SVec PointOnAxis(int axis, float along, float c, float s)
{
	// With axis 1 the circle runs the other way round than with axes 0 and 2; this does no harm
	// because Triangle sets the winding from the normal.
	return axis == 0 ? SVec{along, c, s} : axis == 1 ? SVec{c, along, s} : SVec{c, s, along};
}

/** A small seeded roughness in -1..1 (the same for the same seed and index on every machine). */
float ShapeRough(unsigned seed, unsigned index)
{
	// The + 1 keeps index 0 from cancelling its factor; the unsigned products are meant to wrap.
	unsigned h = seed * 2654435761u ^ (index + 1) * 2246822519u;
	h ^= h >> 15;
	h *= 2246822519u;
	h ^= h >> 13;
	// The remainder is 0 to 2000, so 0 gives -1, 1000 gives 0 and 2000 gives 1.
	return static_cast<float>(h % 2001u) / 1000.0f - 1.0f;
}

/** The lists of one object block; y turned back to the text's sign, material indexes through @p materials. */
void WriteShapeLists(std::ostringstream& out, const SShape& shape, const int* materials)
{
	out << "VertexList " << shape.vertices.size() << "\n{\n";
	for (const SVec& v : shape.vertices)
	{
		out << "Vertex " << ShapeNumber(v[0]) << "," << ShapeNumber(-v[1]) << "," << ShapeNumber(v[2]) << "\n";
	}
	out << "}\nUVVertexList " << shape.uvs.size() << "\n{\n";
	for (const auto& uv : shape.uvs)
	{
		out << "UVVertex " << ShapeNumber(uv[0]) << "," << ShapeNumber(uv[1]) << "\n";
	}
	out << "}\nNormalList " << shape.normals.size() << "\n{\n";
	for (const SVec& n : shape.normals)
	{
		// Normals turn with the vertices, or they would no longer stand upright on their faces.
		out << "Normal " << ShapeNumber(n[0]) << "," << ShapeNumber(-n[1]) << "," << ShapeNumber(n[2]) << "\n";
	}
	out << "}\nFaceList " << shape.faces.size() << "\n{\n";
	// A face holds three vertex indices, three normal indices and its material, which is
	// translated here to its place in the model's own list.
	for (const auto& f : shape.faces)
	{
		// Every vertex has its own texture coordinates: the texture index is the vertex index.
		out << "Face " << f[0] << "," << f[1] << "," << f[2] << "," << f[0] << "," << f[1] << "," << f[2] << "," << f[3]
			<< "," << f[4] << "," << f[5] << "," << materials[f[6]] << "\n";
	}
	out << "}\n";
}

// Only sets flags, so the caller passes a cleared array. It must visit the same nodes as
// WriteMeshNode: a material missed here would be written with the index 0 of another one.
void MarkUsedTextures(const SNode& node, bool* used)
{
	for (const auto& face : node.shape.faces)
	{
		used[face[6]] = true;
	}
	for (const SNode& child : node.children)
	{
		MarkUsedTextures(child, used);
	}
}

// Children are written inside their parent's braces. Only the top call passes the model as root,
// so boxes, slots and lights appear once, in the outermost object. The node's entries go out as
// they are and must bring their own line ends.
void WriteMeshNode(std::ostringstream& out, const SNode& node, const int* materials, const SModel* root)
{
	out << "Object " << node.name << "\n{\n" << node.entries;
	WriteShapeLists(out, node.shape, materials);
	if (root && !root->boxes.empty())
	{
		out << "Boxes " << root->boxes.size() << "\n{\n";
		for (const auto& box : root->boxes)
		{
			out << "Box " << box[0] << "," << -box[1] << "," << ShapeNumber(root->boxHeight) << ",1,1,1,1\n";
		}
		out << "}\n";
	}
	if (root && !root->slots.empty())
	{
		out << "Slots " << root->slots.size() << "\n{\n";
		for (const SSlot& slot : root->slots)
		{
			// Unlike vertices, slots already have the text's y sign: SampleBoxMeshText builds its
			// box from y = -depth to 0 but puts the slots at depth / 2. The second point lies one
			// cell further along x, so a slot at 0.5,0.5,1 ends with 1.5,0.5,1.
			out << "Slot " << slot.code << "," << slot.index << "," << ShapeNumber(slot.x) << "," << ShapeNumber(slot.y)
				<< "," << ShapeNumber(slot.z) << "," << ShapeNumber(slot.x + 1) << "," << ShapeNumber(slot.y) << ","
				<< ShapeNumber(slot.z) << "\n";
		}
		out << "}\n";
	}
	if (root && !root->lights.empty())
	{
		out << "Lights " << root->lights.size() << "\n{\n";
		for (const std::string& light : root->lights)
		{
			out << light << "\n";
		}
		out << "}\n";
	}
	for (const SNode& child : node.children)
	{
		WriteMeshNode(out, child, materials, nullptr);
	}
	out << "}\n";
}
} // namespace

// A vector without length gives straight up instead of a division by zero.
SVec Normalised(const SVec& v)
{
	const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	return length > 0 ? SVec{v[0] / length, v[1] / length, v[2] / length} : SVec{0, 0, 1};
}

// Makes the corners run clockwise as seen from the side the normal points to, so callers need not
// care about their order. For (0,0,0), (1,0,0), (1,1,0) and an upward normal the product's z is
// -1, so b and c change places.
void SShape::Triangle(int a, int b, int c, int n)
{
	const SVec& A = vertices[static_cast<size_t>(a)];
	const SVec& B = vertices[static_cast<size_t>(b)];
	const SVec& C = vertices[static_cast<size_t>(c)];
	const SVec u{C[0] - B[0], C[1] - B[1], C[2] - B[2]};
	const SVec v{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
	const SVec cross{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
	const SVec& N = normals[static_cast<size_t>(n)];
	if (cross[0] * N[0] + cross[1] * N[1] + cross[2] * N[2] < 0)
	{
		std::swap(b, c);
	}
	faces.push_back({a, b, c, n, n, n, material});
}

// Corners must follow the outline, since a quad is measured along the two edges that meet at
// corner 0.
void SShape::Polygon(const std::vector<SVec>& corners, const SVec& normal)
{
	// The drivers draw a face only while all its corners are in the picture: a large quad is cut into pieces of at
	// most half a cell, so that a building at the edge of the picture loses a piece, not its whole roof.
	if (corners.size() == 4)
	{
		auto length = [](const SVec& a, const SVec& b) {
			return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
							 (b[2] - a[2]) * (b[2] - a[2]));
		};
		// The small allowance keeps rounding from adding a piece: a length of 1 gives 1.99 and so
		// 2 pieces, 1.2 gives 2.39 and so 3. An edge without length still counts as one piece.
		const int nu = std::max(1, static_cast<int>(std::ceil(length(corners[0], corners[1]) / 0.5f - 0.01f)));
		const int nv = std::max(1, static_cast<int>(std::ceil(length(corners[0], corners[3]) / 0.5f - 0.01f)));
		if (nu * nv > 1)
		{
			auto at = [&](int i, int j)
			{
				const float u = static_cast<float>(i) / static_cast<float>(nu),
							v = static_cast<float>(j) / static_cast<float>(nv);
				SVec p{};
				for (size_t k = 0; k < 3; ++k)
				{
					// Weights the four corners so that u = v = 0 is corner 0 and u = v = 1 is
					// corner 2; neighbouring pieces get the same points on their common edge.
					p[k] = (1 - u) * (1 - v) * corners[0][k] + u * (1 - v) * corners[1][k] + u * v * corners[2][k] +
						   (1 - u) * v * corners[3][k];
				}
				return p;
			};
			for (int j = 0; j < nv; ++j)
			{
				for (int i = 0; i < nu; ++i)
				{
					AddFlat({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, normal);
				}
			}
			return;
		}
	}
	AddFlat(corners, normal);
}

// Points are not shared between polygons, even where they coincide. Vertices and texture
// coordinates must grow in step, because WriteShapeLists uses one index for both.
void SShape::AddFlat(const std::vector<SVec>& corners, const SVec& normal)
{
	normals.push_back(normal);
	const int n = static_cast<int>(normals.size()) - 1;
	// Texture coordinates from the two axes across the normal's largest one.
	const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
	// A mostly upright normal takes x and y, one along x takes y and z, one along y takes x and z.
	// As the coordinates come from the position, the texture runs on across the pieces of a cut
	// quad.
	const int uAxis = az >= ax && az >= ay ? 0 : ax >= ay ? 1 : 0;
	const int vAxis = az >= ax && az >= ay ? 1 : 2;
	const float repeat = ShapeTextureRepeat[material];
	std::vector<int> index;
	for (const SVec& corner : corners)
	{
		vertices.push_back(corner);
		uvs.push_back({corner[static_cast<size_t>(uAxis)] * repeat, corner[static_cast<size_t>(vAxis)] * repeat});
		index.push_back(static_cast<int>(vertices.size()) - 1);
	}
	// A fan from the first corner, so the outline must be convex: four corners give 0,1,2 and
	// 0,2,3.
	for (size_t i = 1; i + 1 < index.size(); ++i)
	{
		Triangle(index[0], index[i], index[i + 1], n);
	}
}

// The slope is how far the top drops from x0 to x1. Each first coordinate must be the smaller one,
// or the fixed normals point inward. For a width of 1 and a slope of 0.5 the top's normal is (0.5,
// 0, 1) before scaling, at right angles to its falling edge (1, 0, -0.5).
void AddBox(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1, float slope)
{
	const float zf = z1 - slope; // height of the +x edge of the top
	const SVec p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
					   {x0, y0, z1}, {x1, y0, zf}, {x1, y1, zf}, {x0, y1, z1}};
	shape.Polygon({p[0], p[1], p[2], p[3]}, {0, 0, -1});
	shape.Polygon({p[4], p[5], p[6], p[7]}, Normalised({slope, 0, x1 - x0}));
	shape.Polygon({p[0], p[1], p[5], p[4]}, {0, -1, 0});
	shape.Polygon({p[3], p[2], p[6], p[7]}, {0, 1, 0});
	shape.Polygon({p[0], p[3], p[7], p[4]}, {-1, 0, 0});
	shape.Polygon({p[1], p[2], p[6], p[5]}, {1, 0, 0});
}

// Sides only: both ends stay open.
void AddBand(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1)
{
	const SVec p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
					   {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
	shape.Polygon({p[0], p[1], p[5], p[4]}, {0, -1, 0});
	shape.Polygon({p[3], p[2], p[6], p[7]}, {0, 1, 0});
	shape.Polygon({p[0], p[3], p[7], p[4]}, {-1, 0, 0});
	shape.Polygon({p[1], p[2], p[6], p[5]}, {1, 0, 0});
}

// The top is drawn in by the inset on all four sides, so the inset must stay below half the
// shorter side or the top turns over. A side's normal rises by the inset for each h outward, which
// keeps it at right angles to the leaning face.
void AddFrustum(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1, float inset)
{
	const float h = z1 - z0;
	const SVec b[4] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}};
	const SVec t[4] = {{x0 + inset, y0 + inset, z1},
					   {x1 - inset, y0 + inset, z1},
					   {x1 - inset, y1 - inset, z1},
					   {x0 + inset, y1 - inset, z1}};
	shape.Polygon({b[0], b[1], b[2], b[3]}, {0, 0, -1});
	shape.Polygon({t[0], t[1], t[2], t[3]}, {0, 0, 1});
	shape.Polygon({b[0], b[1], t[1], t[0]}, Normalised({0, -h, inset}));
	shape.Polygon({b[2], b[3], t[3], t[2]}, Normalised({0, h, inset}));
	shape.Polygon({b[3], b[0], t[0], t[3]}, Normalised({-h, 0, inset}));
	shape.Polygon({b[1], b[2], t[2], t[1]}, Normalised({h, 0, inset}));
}

// The centre (p, q) lies on the two other axes in order, r0 belongs to a0 and r1 to a1. The end a1
// may lie below a0: the signs then turn the normals.
void AddCylinder(SShape& shape, int axis, float a0, float a1, float p, float q, float r0, float r1, int segments)
{
	const float step = ShapeTwoPi / static_cast<float>(segments);
	const float length = a1 - a0;
	std::vector<SVec> capLow, capHigh;
	for (int i = 0; i < segments; ++i)
	{
		const float a = step * static_cast<float>(i), b = a + step, mid = a + step / 2;
		const SVec lowA = PointOnAxis(axis, a0, p + std::cos(a) * r0, q + std::sin(a) * r0);
		const SVec lowB = PointOnAxis(axis, a0, p + std::cos(b) * r0, q + std::sin(b) * r0);
		const SVec highA = PointOnAxis(axis, a1, p + std::cos(a) * r1, q + std::sin(a) * r1);
		const SVec highB = PointOnAxis(axis, a1, p + std::cos(b) * r1, q + std::sin(b) * r1);
		// The side's normal leans toward the narrow end of a cone.
		const SVec n = PointOnAxis(axis, (r0 - r1) * (length < 0 ? -1.0f : 1.0f), std::cos(mid) * std::fabs(length),
								   std::sin(mid) * std::fabs(length));
		// At a radius of zero both points of that end coincide, so the side becomes a triangle and
		// the end gets no cap.
		if (r1 > 0 || r0 > 0)
		{
			if (r1 <= 0)
			{
				shape.Polygon({lowA, lowB, highA}, Normalised(n));
			}
			else if (r0 <= 0)
			{
				shape.Polygon({lowA, highB, highA}, Normalised(n));
			}
			else
			{
				shape.Polygon({lowA, lowB, highB, highA}, Normalised(n));
			}
		}
		capLow.push_back(lowA);
		capHigh.push_back(highA);
	}
	// Each cap faces away from the body. A cap of four segments is a quad and is cut up by
	// Polygon; other caps stay whole.
	const float sign = length < 0 ? -1.0f : 1.0f;
	if (r0 > 0)
	{
		shape.Polygon(capLow, PointOnAxis(axis, -sign, 0, 0));
	}
	if (r1 > 0)
	{
		shape.Polygon(capHigh, PointOnAxis(axis, sign, 0, 0));
	}
}

// An open dome from the equator at z up to the pole at z + r. Two calls with r and -r close a
// sphere; with an even number of segments their equators meet point for point.
void AddDome(SShape& shape, float x, float y, float z, float r, int rings, int segments)
{
	const float step = ShapeTwoPi / static_cast<float>(segments);
	const float ringStep = ShapeTwoPi / 4.0f / static_cast<float>(rings);
	for (int ring = 0; ring < rings; ++ring)
	{
		const float e0 = ringStep * static_cast<float>(ring), e1 = e0 + ringStep;
		const float r0 = r * std::cos(e0), r1 = r * std::cos(e1);
		const float z0 = z + r * std::sin(e0), z1 = z + r * std::sin(e1);
		for (int i = 0; i < segments; ++i)
		{
			const float a = step * static_cast<float>(i), b = a + step, mid = a + step / 2, em = (e0 + e1) / 2;
			// A negative radius mirrors the dome through its centre (the lower half of a sphere).
			const float sign = r < 0 ? -1.0f : 1.0f;
			const SVec n{sign * std::cos(mid) * std::cos(em), sign * std::sin(mid) * std::cos(em), sign * std::sin(em)};
			const SVec lowA{x + std::cos(a) * r0, y + std::sin(a) * r0, z0};
			const SVec lowB{x + std::cos(b) * r0, y + std::sin(b) * r0, z0};
			const SVec highA{x + std::cos(a) * r1, y + std::sin(a) * r1, z1};
			const SVec highB{x + std::cos(b) * r1, y + std::sin(b) * r1, z1};
			// The last ring closes on the exact pole with triangles, where quads would have a
			// collapsed edge.
			if (ring + 1 == rings)
			{
				shape.Polygon({lowA, lowB, SVec{x, y, z + r}}, n);
			}
			else
			{
				shape.Polygon({lowA, lowB, highB, highA}, n);
			}
		}
	}
}

// Corners 0 to 3 go round the middle, 4 is the top and 5 the bottom, giving eight faces. A jitter
// of 0 keeps the shape regular; another value is the seed that scales each corner's distance by
// 0.7 to 1.3.
void AddCrystal(SShape& shape, float x, float y, float z, float rx, float ry, float rz, unsigned jitter)
{
	SVec corner[6] = {{rx, 0, 0}, {0, ry, 0}, {-rx, 0, 0}, {0, -ry, 0}, {0, 0, rz}, {0, 0, -rz}};
	for (unsigned i = 0; i < 6; ++i)
	{
		const float k = jitter ? 1.0f + 0.3f * ShapeRough(jitter, i) : 1.0f;
		// Corners move only along their own axis, so the centre stays inside and the outward test
		// below holds.
		corner[i] = {x + corner[i][0] * k, y + corner[i][1] * k, z + corner[i][2] * k};
	}
	for (int i = 0; i < 4; ++i)
	{
		const SVec& a = corner[i];
		const SVec& b = corner[(i + 1) % 4];
		for (int cap = 4; cap <= 5; ++cap)
		{
			const SVec& c = corner[cap];
			const SVec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
			const SVec v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
			SVec n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
			// Outward: away from the centre.
			const SVec middle{(a[0] + b[0] + c[0]) / 3 - x, (a[1] + b[1] + c[1]) / 3 - y, (a[2] + b[2] + c[2]) / 3 - z};
			if (n[0] * middle[0] + n[1] * middle[1] + n[2] * middle[2] < 0)
			{
				n = {-n[0], -n[1], -n[2]};
			}
			shape.Polygon({a, b, c}, Normalised(n));
		}
	}
}

// Only hull and mark differ by side: an empty side gives "HullNeutral.tex", while windows are
// "Windows.tex" for all. The names must keep the order of EModelTexture.
std::string ModelTextureName(EModelTexture texture, const std::string& side)
{
	static const char* const names[eTexCount] = {"Hull",     "Mark", "Windows", "Tracks", "Metal",  "Glow",
												 "Concrete", "Rock", "Solar",   "Glass",  "Foliage"};
	const bool bySide = texture == eTexHull || texture == eTexMark;
	return std::string(names[texture]) + (bySide ? (side.empty() ? std::string("Neutral") : side) : "") + ".tex";
}

std::string MeshText(const SModel& model)
{
	bool used[eTexCount] = {};
	MarkUsedTextures(model.root, used);
	int materials[eTexCount] = {};
	int count = 0;
	std::ostringstream list;
	for (int t = 0; t < eTexCount; ++t)
	{
		// Used materials are numbered without gaps in enum order: if only 0 and 4 occur, they
		// become 0 and 1.
		if (used[t])
		{
			materials[t] = count++;
			list << "Texture " << ModelTextureName(static_cast<EModelTexture>(t), model.side) << "\n";
		}
	}
	std::ostringstream out;
	out << "Mesh " << model.name << "\nMaterials " << count << "\n{\n" << list.str() << "}\n";
	// A copy, because the outermost object must bear the model's name and the model is const.
	SNode root = model.root;
	root.name = model.name;
	WriteMeshNode(out, root, materials, &model);
	return out.str();
}
