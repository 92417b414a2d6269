#include "databuilder/ModelSamples.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/DataSet.h"
#include "databuilder/ModelLooks.h"
#include "databuilder/ModelShapes.h"
#include "databuilder/ModelTextures.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/TextureSamples.h"
#include "engine/effect/Effect.h"
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"

#include <set>
#include <sstream>

namespace
{
/** A model of one shape in one material, without footprint boxes or slots. */
std::string SimpleText(const std::string& name, int material, void (*build)(SShape&))
{
	SModel model;
	model.name = name;
	model.root.shape.material = material;
	build(model.root.shape);
	return MeshText(model);
}

/** The effects: a cycling fire, a rising smoke puff and an explosion over its owner's life (the wake below). */
const char* const FireText = "Dynamic\n{\n}\nObject Fire\n{\nType Explosion\nFrames 0,15,2,4,4\nWidth 1\n"
							 "Alpha 1,0.6\nColor 1,0.8,0.5,1\nLight 1,0.5,0.1,2\nLightType Random\nAdditive 1\n"
							 "Texture Fire.tex\n}\n";
const char* const SmokeText = "Dynamic\n{\n}\nObject Smoke\n{\nType Smoke\nFrames 0,7,4,4,2\nWidth 0.8\nWidth2 2\n"
							  "Alpha 0.8,0\nColor 0.5,0.5,0.5,0.8\nPosition 0,0,0.5\nPosition2 0,0,2\n"
							  "Texture Smoke.tex\n}\n";
const char* const ExplosionText =
	"Dynamic\n{\n}\nObject Explosion\n{\nType Explosion\nFrames 0,15,0,4,4\nWidth 2\nAlpha 1,0\nPosition 0,0,0.8\n"
	"Position2 0,0,1.4\n"
	"Light 1,0.7,0.3,3\nLightType Pyramid\nAdditive 1\nTexture Explosion.tex\n"
	"Object Flash\n{\nType FlatExplosion\nFrames 0,15,0,4,4\nSize -1,1,1,-1,0.05\nAlpha 1,0\nTexture Explosion.tex\n}\n"
	"Object Smoke\n{\nType Smoke\nFrames 0,7,0,4,2\nWidth 1\nWidth2 2.5\nAlpha 0.6,0\nPosition2 0,0,1.5\n"
	"Texture Smoke.tex\n}\n}\n";

/** A muzzle flash: a small bright burst with a short light. */
const char* const MuzzleFlashText =
	"Dynamic\n{\n}\nObject MuzzleFlash\n{\nType Explosion\nFrames 0,15,0,4,4\nWidth 0.6\n"
	"Alpha 1,0\nLight 1,0.8,0.4,1.5\nLightType Pyramid\nAdditive 1\n"
	"Texture Explosion.tex\n}\n";

/** A wake node: a flat patch of foam on the water that spreads and fades over its life. */
const char* const KilwaterText = "Dynamic\n{\n}\nObject Kilwater\n{\nType Kilwater\nFrames 0,0,0,1,1\n"
								 "Size -0.2,0.2,0.2,-0.2,0.02\nSize2 -0.5,0.5,0.5,-0.5\nAlpha 0.6,0\nAdditive 1\n"
								 "Texture Wake.tex\n}\n";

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
	return name == "Fire"          ? FireText
		   : name == "Smoke"       ? SmokeText
		   : name == "Explosion"   ? ExplosionText
		   : name == "Kilwater"    ? KilwaterText
		   : name == "MuzzleFlash" ? MuzzleFlashText
								   : "";
}

std::string SampleBoxMeshText(const std::string& name, float width, float depth, float height)
{
	SModel model;
	model.name = name;
	AddBox(model.root.shape, 0, -depth, 0, width, 0, height);
	model.slots = {{"MI", 1, width / 2, depth / 2, height}, {"CE", 0, width / 2, depth / 2, 0}};
	model.boxes = {{0, 0}};
	model.boxHeight = height;
	return MeshText(model);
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

std::vector<std::string> ReferencedModelNames(const SParFile& file)
{
	// Object definitions (tables of kinds 1 to 5) name their model in value 1; research entries name a picture.
	std::vector<std::string> names;
	for (const SParTable& table : file.tables)
	{
		for (const SParRecord& record : table.records)
		{
			if (table.kind >= 1 && table.kind <= 5 && record.values.size() > 1 && record.values[1].type != eParNumber)
			{
				names.push_back(record.values[1].text);
			}
		}
	}
	for (const SParResearch& entry : file.research)
	{
		names.push_back(entry.meshName);
	}
	return names;
}

void AddModelSamples(CDataSet& data, const std::vector<std::string>& referenced)
{
	// Every name of the looks' table, then every other name the definitions refer to, each once.
	std::vector<std::pair<std::string, std::string>> models;
	std::set<std::string> written;
	std::vector<std::string> names = SampleModelNames();
	names.insert(names.end(), referenced.begin(), referenced.end());
	for (const std::string& name : names)
	{
		if (!name.empty() && SampleEffectText(name).empty() && name != "Explosion1" && written.insert(name).second)
		{
			models.emplace_back(name, SampleModelText(name));
		}
	}
	models.emplace_back("Explosion1", ExplosionText);
	for (const char* effect : {"Fire", "Smoke", "Explosion", "Kilwater", "MuzzleFlash"})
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
	AddModelTextures(data);
	data.WriteLoose("Textures\\Fire.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 4, 0xFF40C0FF, 0xC00060FF)}, 1, 1, 1), false);
	data.WriteLoose("Textures\\Smoke.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 2, 0xC0808080, 0x80606060)}, 1, 1, 1), false);
	data.WriteLoose("Textures\\Explosion.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(4, 4, 0xFF80FFFF, 0xFF0080FF)}, 1, 1, 1), false);
	data.WriteLoose("Textures\\Wake.tex", SHeaderFields{},
					EncodeTexFile({AtlasTexture(1, 1, 0xFFFFFFFF, 0xC0D0D0D0)}, 1, 1, 1), false);
}

void AddMissionChoiceModels(CDataSet& data)
{
	std::vector<std::pair<std::string, std::string>> models;
	// The globe of every stage, a small glow at its centre and the space behind it.
	for (int stage = 1; stage <= 7; ++stage)
	{
		const std::string globe = "NEXORVALE" + std::to_string(stage);
		models.emplace_back(globe, SimpleText(globe, eTexGlass,
											  [](SShape& s)
											  {
												  AddDome(s, 0, 0, 0, 0.5f, 4, 12);
												  AddDome(s, 0, 0, 0, -0.5f, 4, 12);
											  }));
		const std::string glow = "NEXGLOW" + std::to_string(stage);
		models.emplace_back(
			glow,
			SimpleText(glow, eTexGlow, [](SShape& s) { AddBox(s, -0.03f, -0.03f, -0.03f, 0.03f, 0.03f, 0.03f); }));
	}
	models.emplace_back(
		"NEXSPACE1",
		SimpleText("NEXSPACE1", eTexGlow, [](SShape& s) { AddBox(s, -0.02f, -0.02f, -1.2f, 0.02f, 0.02f, -1.16f); }));
	// The markers stand on the globe's surface: the angles they are drawn at carry them round it.
	for (const char* marker :
		 {"NEXMISSION1", "NEXMISSION2", "NEXMISSION3", "NEXMISSION4", "NEXMISSION5", "NEXMISSIONS"})
	{
		models.emplace_back(
			marker,
			SimpleText(marker, eTexMark, [](SShape& s) { AddBox(s, 0.48f, -0.05f, -0.05f, 0.6f, 0.05f, 0.05f); }));
	}
	// The mission button's ring and its two faces.
	models.emplace_back("NEXSTART", SimpleText("NEXSTART", eTexMetal,
											   [](SShape& s) { AddCylinder(s, 0, -0.4f, 0.4f, 0, 0, 0.4f, 0.4f, 8); }));
	for (const char* face : {"NEXSTARTG", "NEXEND"})
	{
		models.emplace_back(
			face,
			SimpleText(face, eTexHull, [](SShape& s) { AddBox(s, -0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f); }));
	}
	for (const auto& [name, text] : models)
	{
		data.WriteLoose("Meshes\\" + name + ".aod", SHeaderFields{}, text, false);
	}
}
