#include "databuilder/ModelSamples.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/DataSet.h"
#include "databuilder/TextureSamples.h"
#include "engine/effect/Effect.h"
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{
using SVec = std::array<float, 3>;

/** A shape being built in model coordinates (y as the game holds it; the text gets -y). */
struct SShape
{
	std::vector<SVec> vertices;
	std::vector<SVec> normals;
	std::vector<std::array<int, 7>> faces; // a, b, c, na, nb, nc, material

	int Vertex(const SVec& v)
	{
		vertices.push_back(v);
		return static_cast<int>(vertices.size()) - 1;
	}
	int Normal(const SVec& n)
	{
		normals.push_back(n);
		return static_cast<int>(normals.size()) - 1;
	}
	/** A triangle facing @p n: its corners are ordered so that (C - B) x (B - A) points along n. */
	void Triangle(int a, int b, int c, int n)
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
		faces.push_back({a, b, c, n, n, n, 0});
	}
	/** A flat polygon (convex, corners in order) facing @p normal. */
	void Polygon(const std::vector<SVec>& corners, const SVec& normal)
	{
		const int n = Normal(normal);
		std::vector<int> index;
		for (const SVec& corner : corners)
		{
			index.push_back(Vertex(corner));
		}
		for (size_t i = 1; i + 1 < index.size(); ++i)
		{
			Triangle(index[0], index[i], index[i + 1], n);
		}
	}
};

SVec Normalised(const SVec& v)
{
	const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	return length > 0 ? SVec{v[0] / length, v[1] / length, v[2] / length} : SVec{0, 0, 1};
}

/** A box from (x0, y0, z0) to (x1, y1, z1); with @p slope the top's +x edge lies @p slope lower (a wedge). */
void AddBox(SShape& shape, float x0, float y0, float z0, float x1, float y1, float z1, float slope = 0)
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

/** A cylinder of radius @p r along x from @p x0 to @p x1 about (y, z), or upright (along z) when @p upright. */
void AddCylinder(SShape& shape, float x0, float x1, float y, float z, float r, bool upright, int segments = 8)
{
	auto at = [&](float along, float angle)
	{
		const float c = std::cos(angle) * r, s = std::sin(angle) * r;
		return upright ? SVec{y + c, z + s, along} : SVec{along, y + c, z + s};
	};
	const float step = 6.2831853f / static_cast<float>(segments);
	std::vector<SVec> capLow, capHigh;
	for (int i = 0; i < segments; ++i)
	{
		const float a = step * static_cast<float>(i), b = a + step;
		const float mid = a + step / 2;
		const SVec n = upright ? SVec{std::cos(mid), std::sin(mid), 0} : SVec{0, std::cos(mid), std::sin(mid)};
		shape.Polygon({at(x0, a), at(x0, b), at(x1, b), at(x1, a)}, n);
		capLow.push_back(at(x0, a));
		capHigh.push_back(at(x1, a));
	}
	shape.Polygon(capLow, upright ? SVec{0, 0, -1} : SVec{-1, 0, 0});
	shape.Polygon(capHigh, upright ? SVec{0, 0, 1} : SVec{1, 0, 0});
}

std::string Number(float value)
{
	char text[32];
	std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
	return text;
}

/** The lists of one object block; y turned back to the text's sign. */
void WriteShape(std::ostringstream& out, const SShape& shape)
{
	out << "VertexList " << shape.vertices.size() << "\n{\n";
	for (const SVec& v : shape.vertices)
	{
		out << "Vertex " << Number(v[0]) << "," << Number(-v[1]) << "," << Number(v[2]) << "\n";
	}
	out << "}\nNormalList " << shape.normals.size() << "\n{\n";
	for (const SVec& n : shape.normals)
	{
		out << "Normal " << Number(n[0]) << "," << Number(-n[1]) << "," << Number(n[2]) << "\n";
	}
	out << "}\nFaceList " << shape.faces.size() << "\n{\n";
	for (const auto& f : shape.faces)
	{
		out << "Face " << f[0] << "," << f[1] << "," << f[2] << "," << f[3] << "," << f[4] << "," << f[5] << "," << f[6]
			<< "\n";
	}
	out << "}\n";
}

/** A slot line: code, index, point and a point it faces (text coordinates). */
struct SSlot
{
	const char* code;
	int index;
	float x, y, z;
};

/** The text of a model of one root object (and optionally one child object with its own shape). */
std::string MeshText(const std::string& name, const SShape& shape, const std::vector<SSlot>& slots,
					 const std::vector<std::array<int, 2>>& boxes, float boxHeight, const SShape* child = nullptr,
					 const std::string& childEntries = "")
{
	std::ostringstream out;
	out << "Mesh " << name << "\nMaterials 1\n{\nTexture Default.tex\n}\nObject " << name << "\n{\n";
	WriteShape(out, shape);
	if (!boxes.empty())
	{
		out << "Boxes " << boxes.size() << "\n{\n";
		for (const auto& box : boxes)
		{
			out << "Box " << box[0] << "," << -box[1] << "," << Number(boxHeight) << ",1,1,1,1\n";
		}
		out << "}\n";
	}
	if (!slots.empty())
	{
		out << "Slots " << slots.size() << "\n{\n";
		for (const SSlot& slot : slots)
		{
			out << "Slot " << slot.code << "," << slot.index << "," << Number(slot.x) << "," << Number(slot.y) << ","
				<< Number(slot.z) << "," << Number(slot.x + 1) << "," << Number(slot.y) << "," << Number(slot.z)
				<< "\n";
		}
		out << "}\n";
	}
	if (child)
	{
		out << "Object " << name << "Part\n{\n" << childEntries;
		WriteShape(out, *child);
		out << "}\n";
	}
	out << "}\n";
	return out.str();
}

/** A chassis: a wedge-fronted hull with its mount point on top and target and effect points. */
std::string ChassisText(const std::string& name)
{
	SShape hull;
	AddBox(hull, -0.35f, -0.25f, 0.0f, 0.35f, 0.25f, 0.25f, 0.1f);
	return MeshText(name, hull,
					{{"MI", 1, 0, 0, 0.25f}, {"CE", 0, 0, 0, 0.12f}, {"HT", 1, 0, 0, 0.2f}, {"SM", 1, -0.3f, 0, 0.2f}},
					{}, 0);
}

/**
 * A weapon: a turret block with a barrel (a cylinder along x) as its child, a gun point at the muzzle of each of its
 * @p barrels (1..4) side by side.
 */
std::string WeaponText(const std::string& name, int barrels = 1)
{
	SShape turret;
	AddBox(turret, -0.15f, -0.15f, 0.0f, 0.15f, 0.15f, 0.15f);
	SShape barrel;
	AddCylinder(barrel, 0.0f, 0.4f, 0.0f, 0.0f, 0.04f, false);
	std::vector<SSlot> gunPoints;
	for (int i = 0; i < barrels; ++i)
	{
		gunPoints.push_back({"BC", i + 1, 0.55f, 0.08f * static_cast<float>(2 * i - (barrels - 1)), 0.08f});
	}
	return MeshText(name, turret, gunPoints, {}, 0, &barrel, "Position 0.15,0,0.08\nBarrel 0.1\n");
}

/**
 * A building of @p cells x @p cells footprint: a block on its boxes with the points the building code asks for:
 * entrance (46) and exit (47) on one side, the landing place (48) on top, two loading places (20, 21) on the sides,
 * four target points (24-27) and four effect points (28-31) on its faces, the two effect anchors (36, 37) on top and
 * a mount point (4) for a turret.
 */
std::string BuildingText(const std::string& name, int cells, float height)
{
	SShape block;
	const float size = static_cast<float>(cells);
	AddBox(block, 0.05f, -size + 0.05f, 0.0f, size - 0.05f, -0.05f, height);
	std::vector<std::array<int, 2>> boxes;
	for (int y = 0; y < cells; ++y)
	{
		for (int x = 0; x < cells; ++x)
		{
			boxes.push_back({x, y});
		}
	}
	const float half = size / 2;
	return MeshText(name, block,
					{{"CE", 0, half, half, height / 2},
					 {"PR", 0, half, size + 0.2f, 0},
					 {"MV", 0, half, size + 0.4f, 0},
					 {"LN", 1, half, half, height},
					 {"TR", 1, -0.4f, half, 0},
					 {"TR", 2, size + 0.4f, half, 0},
					 {"HT", 1, half, 0.1f, height / 2},
					 {"HT", 2, size - 0.1f, half, height / 2},
					 {"HT", 3, half, size - 0.1f, height / 2},
					 {"HT", 4, 0.1f, half, height / 2},
					 {"SM", 1, half, 0.1f, height},
					 {"SM", 2, size - 0.1f, half, height},
					 {"SM", 3, half, size - 0.1f, height},
					 {"SM", 4, 0.1f, half, height},
					 {"MI", 1, half, half, height},
					 {"CH", 1, 0.2f, 0.2f, height},
					 {"CH", 2, size - 0.2f, 0.2f, height}},
					boxes, height);
}

/** Equipment: a base block and a moving child (arm, dish, tool head), with a mount point on top for a sub-part. */
std::string EquipmentText(const std::string& name, float height)
{
	SShape base;
	AddBox(base, -0.12f, -0.12f, 0.0f, 0.12f, 0.12f, height);
	SShape head;
	AddBox(head, 0.0f, -0.05f, height - 0.05f, 0.35f, 0.05f, height);
	return MeshText(name, base, {{"MI", 1, 0, 0, height}}, {}, 0, &head, "Position 0,0,0\n");
}

std::string SimpleText(const std::string& name, void (*build)(SShape&))
{
	SShape shape;
	build(shape);
	return MeshText(name, shape, {}, {}, 0);
}

/** The effects: a cycling fire, a rising smoke puff and an explosion over its owner's life. */
const char* const FireText = "Dynamic\n{\n}\nObject Fire\n{\nType Explosion\nFrames 0,15,2,4,4\nWidth 1\n"
							 "Alpha 1,0.6\nColor 1,0.8,0.5,1\nLight 1,0.5,0.1,2\nLightType Random\nAdditive 1\n"
							 "Texture Fire.tex\n}\n";
const char* const SmokeText = "Dynamic\n{\n}\nObject Smoke\n{\nType Smoke\nFrames 0,7,4,4,2\nWidth 0.8\nWidth2 2\n"
							  "Alpha 0.8,0\nColor 0.5,0.5,0.5,0.8\nPosition 0,0,0.5\nPosition2 0,0,2\n"
							  "Texture Smoke.tex\n}\n";
const char* const ExplosionText =
	"Dynamic\n{\n}\nObject Explosion\n{\nType Explosion\nFrames 0,15,0,4,4\nWidth 2\nAlpha 1,0\n"
	"Light 1,0.7,0.3,3\nLightType Pyramid\nAdditive 1\nTexture Explosion.tex\n"
	"Object Flash\n{\nType FlatExplosion\nFrames 0,15,0,4,4\nSize -1,1,1,-1,0.05\nAlpha 1,0\nTexture Explosion.tex\n}\n"
	"Object Smoke\n{\nType Smoke\nFrames 0,7,0,4,2\nWidth 1\nWidth2 2.5\nAlpha 0.6,0\nPosition2 0,0,1.5\n"
	"Texture Smoke.tex\n}\n}\n";

/** An atlas of @p columns x @p rows cells of 16 texels, each cell a disc whose colour steps along the frames. */
STexSample AtlasTexture(u32 columns, u32 rows, u32 inner, u32 outer)
{
	STexSample image;
	image.width = columns * 16;
	image.height = rows * 16;
	image.flags = 0x20;
	image.texels.resize(image.width * image.height);
	for (u32 y = 0; y < image.height; ++y)
	{
		for (u32 x = 0; x < image.width; ++x)
		{
			const int dx = static_cast<int>(x % 16) - 8, dy = static_cast<int>(y % 16) - 8;
			const int d2 = dx * dx + dy * dy;
			image.texels[y * image.width + x] = d2 < 20 ? inner : d2 < 56 ? outer : 0x00000000u;
		}
	}
	return image;
}

/** Texture names a model text asks for ("Texture <name>" lines), as the texture manager names them. */
std::vector<std::string> TexturesOf(const std::string& text)
{
	std::vector<std::string> names;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
	{
		if (line.rfind("Texture ", 0) == 0)
		{
			names.push_back("Textures\\" + line.substr(8));
		}
	}
	return names;
}
} // namespace

std::string SampleEffectText(const std::string& name)
{
	return name == "Fire" ? FireText : name == "Smoke" ? SmokeText : name == "Explosion" ? ExplosionText : "";
}

std::string SampleBoxMeshText(const std::string& name, float width, float depth, float height)
{
	SShape box;
	AddBox(box, 0, -depth, 0, width, 0, height);
	return MeshText(name, box, {{"MI", 1, width / 2, depth / 2, height}, {"CE", 0, width / 2, depth / 2, 0}}, {{0, 0}},
					height);
}

std::vector<u8> BinaryModelFromText(const std::string& text, bool& isEffect)
{
	// The texture names the model keeps are the names it asked for: enter them, without pixels, for the conversion.
	std::vector<CTexture*> named;
	for (const std::string& name : TexturesOf(text))
	{
		named.push_back(CreateTexture(1, 1, 1, 0, name.c_str()));
	}
	u8* input = static_cast<u8*>(AllocZeroed(text.size() + 1));
	std::copy(text.begin(), text.end(), input);
	u32 inputSize = static_cast<u32>(text.size());
	CMemoryStream reader(&input, &inputSize, CStream::eModeRead);
	CModelPart* model = ReadModelText(reader, "");
	isEffect = model && model->IsEffect;
	reader.Close();
	FreeMemory(input);
	std::vector<u8> bytes;
	if (model)
	{
		u8* output = nullptr;
		u32 outputSize = 0;
		{
			CMemoryStream writer(&output, &outputSize, CStream::eModeWrite);
			const int saved = model->SaveBinary(writer);
			writer.Close();
			if (saved && output)
			{
				bytes.assign(output, output + outputSize);
			}
		}
		FreeMemory(output);
		delete model;
	}
	for (CTexture* texture : named)
	{
		ReleaseTexture(texture);
	}
	return bytes;
}

void AddModelSamples(CDataSet& data)
{
	std::vector<std::pair<std::string, std::string>> models;
	for (const char* side : {"RIR_", "ED_", "LC_"})
	{
		const std::string p = side;
		for (const char* body : {"TankBody", "BuilderBody", "MinerBody"})
		{
			models.emplace_back(p + body, ChassisText(p + body));
		}
		models.emplace_back(p + "Cannon", WeaponText(p + "Cannon"));
		for (const char* building : {"PowerPlant", "ResearchCentre", "Refinery"})
		{
			models.emplace_back(p + building, BuildingText(p + building, 1, 0.8f));
		}
		for (const char* building : {"Headquarters", "Factory"})
		{
			models.emplace_back(p + building, BuildingText(p + building, 2, 1.2f));
		}
	}
	models.emplace_back("ConstructionSite", BuildingText("ConstructionSite", 1, 0.1f));
	models.emplace_back("ConstructionSiteLarge", BuildingText("ConstructionSiteLarge", 2, 0.1f));
	models.emplace_back("Teleport", BuildingText("Teleport", 1, 0.5f));
	models.emplace_back("BridgeSegment", BuildingText("BridgeSegment", 1, 0.1f));
	models.emplace_back("Rock",
						SimpleText("Rock", [](SShape& s) { AddBox(s, -0.3f, -0.3f, 0, 0.3f, 0.3f, 0.4f, 0.2f); }));
	models.emplace_back("Shell",
						SimpleText("Shell", [](SShape& s) { AddCylinder(s, -0.1f, 0.1f, 0, 0, 0.03f, false); }));
	models.emplace_back("Meteor",
						SimpleText("Meteor", [](SShape& s) { AddBox(s, -0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f); }));
	models.emplace_back("Lightning",
						SimpleText("Lightning", [](SShape& s) { AddCylinder(s, 0, 0.6f, 0, 0, 0.05f, true); }));
	models.emplace_back("Explosion1", ExplosionText);
	models.emplace_back("RepairTool", EquipmentText("RepairTool", 0.2f));
	models.emplace_back("ContainerArm", EquipmentText("ContainerArm", 0.25f));
	models.emplace_back("RadarDish", EquipmentText("RadarDish", 0.3f));
	models.emplace_back("PartExchange", EquipmentText("PartExchange", 0.15f));
	// The sample weapons (machine gun, cannon, rocket launcher, laser, electric beam), their shots and their towers.
	const struct
	{
		const char* name;
		int barrels;
	} weapons[] = {{"MachineGun", 2}, {"HeavyCannon", 1}, {"RocketLauncher", 4}, {"Laser", 1}, {"ElectricEmitter", 1}};
	for (const auto& weapon : weapons)
	{
		models.emplace_back(weapon.name, WeaponText(weapon.name, weapon.barrels));
		models.emplace_back(std::string(weapon.name) + "Tower",
							BuildingText(std::string(weapon.name) + "Tower", 1, 0.6f));
	}
	models.emplace_back("Bullet",
						SimpleText("Bullet", [](SShape& s) { AddCylinder(s, -0.05f, 0.05f, 0, 0, 0.02f, false); }));
	models.emplace_back("Rocket",
						SimpleText("Rocket", [](SShape& s) { AddCylinder(s, -0.2f, 0.2f, 0, 0, 0.05f, true); }));
	for (const char* beam : {"LaserBeam", "ElectricBeam"})
	{
		models.emplace_back(beam, SimpleText(beam, [](SShape& s) { AddCylinder(s, 0, 1.0f, 0, 0, 0.02f, false); }));
	}
	// The engine's own models: the status marks, the sphere of sphere effects and the default model.
	models.emplace_back("Noise",
						SimpleText("Noise", [](SShape& s) { AddBox(s, -0.1f, -0.1f, 0, 0.1f, 0.1f, 0.2f, 0.1f); }));
	models.emplace_back("Scream", SimpleText("Scream", [](SShape& s) { AddCylinder(s, 0, 0.2f, 0, 0, 0.08f, true); }));
	models.emplace_back("Disable",
						SimpleText("Disable", [](SShape& s) { AddBox(s, -0.1f, -0.02f, 0, 0.1f, 0.02f, 0.2f); }));
	models.emplace_back("NEXSPHERE",
						SimpleText("NEXSPHERE", [](SShape& s) { AddCylinder(s, -0.5f, 0.5f, 0, 0, 0.5f, true, 12); }));
	models.emplace_back("XXDEFAULT",
						SimpleText("XXDEFAULT", [](SShape& s) { AddBox(s, -0.25f, -0.25f, 0, 0.25f, 0.25f, 0.5f); }));
	for (const char* effect : {"Fire", "Smoke", "Explosion"})
	{
		models.emplace_back(effect, SampleEffectText(effect));
	}
	for (const auto& [name, text] : models)
	{
		data.WriteLoose("Meshes\\" + name + ".aod", SHeaderFields{}, text, false);
	}
	// The effects and the sphere also in binary form, as the game writes them.
	for (const char* binary : {"Fire", "Smoke", "Explosion", "NEXSPHERE"})
	{
		std::string text;
		for (const auto& [name, modelText] : models)
		{
			text = name == binary ? modelText : text;
		}
		bool isEffect = false;
		const std::vector<u8> bytes = BinaryModelFromText(text, isEffect);
		SHeaderFields header;
		header.name = binary;
		header.value = isEffect ? 1 : 0;
		data.WriteLoose(std::string("Meshes\\") + binary + ".msh", header, bytes, false);
	}
	data.WriteLoose("Textures\\Fire.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 4, 0xFF40C0FF, 0xC00060FF)}, 1, 1, 1), false);
	data.WriteLoose("Textures\\Smoke.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 2, 0xC0808080, 0x80606060)}, 1, 1, 1), false);
	data.WriteLoose("Textures\\Explosion.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 4, 0xFF80FFFF, 0xFF0080FF)}, 1, 1, 1), false);
}

void AddMissionChoiceModels(CDataSet& data)
{
	std::vector<std::pair<std::string, std::string>> models;
	// The globe of every stage, a small glow at its centre and the space behind it.
	for (int stage = 1; stage <= 7; ++stage)
	{
		const std::string globe = "NEXORVALE" + std::to_string(stage);
		models.emplace_back(globe,
							SimpleText(globe, [](SShape& s) { AddCylinder(s, -0.5f, 0.5f, 0, 0, 0.5f, true, 12); }));
		const std::string glow = "NEXGLOW" + std::to_string(stage);
		models.emplace_back(
			glow, SimpleText(glow, [](SShape& s) { AddBox(s, -0.03f, -0.03f, -0.03f, 0.03f, 0.03f, 0.03f); }));
	}
	models.emplace_back("NEXSPACE1", SimpleText("NEXSPACE1", [](SShape& s)
												{ AddBox(s, -0.02f, -0.02f, -1.2f, 0.02f, 0.02f, -1.16f); }));
	// The markers stand on the globe's surface: the angles they are drawn at carry them round it.
	for (const char* marker :
		 {"NEXMISSION1", "NEXMISSION2", "NEXMISSION3", "NEXMISSION4", "NEXMISSION5", "NEXMISSIONS"})
	{
		models.emplace_back(
			marker, SimpleText(marker, [](SShape& s) { AddBox(s, 0.48f, -0.05f, -0.05f, 0.6f, 0.05f, 0.05f); }));
	}
	// The mission button's ring and its two faces.
	models.emplace_back("NEXSTART",
						SimpleText("NEXSTART", [](SShape& s) { AddCylinder(s, -0.4f, 0.4f, 0, 0, 0.4f, false, 8); }));
	for (const char* face : {"NEXSTARTG", "NEXEND"})
	{
		models.emplace_back(
			face, SimpleText(face, [](SShape& s) { AddBox(s, -0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f); }));
	}
	for (const auto& [name, text] : models)
	{
		data.WriteLoose("Meshes\\" + name + ".aod", SHeaderFields{}, text, false);
	}
}
