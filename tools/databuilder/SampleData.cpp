#include "databuilder/SampleData.h"

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/LanguageTexts.h"

namespace
{
/** The archives of the installation check, in string-table order (entries 8193-8207), with a folder for each. */
struct SInstallationArchive
{
	const char* name;
	const char* folder;
};

const SInstallationArchive InstallationArchives[] = {
	{"Textures.wd", "Textures"},     {"Meshes.wd", "Meshes"},     {"Parameters.wd", "Parameters"},
	{"Language.wd", "Language"},     {"Terrains.wd", "Terrains"}, {"Interface.wd", "Interface"},
	{"Sounds.wd", "Sounds"},         {"players.wd", "Players"},   {"Levels.wd", "Levels"},
	{"InterfaceEx.wd", "Interface"}, {"Scripts.wd", "Scripts"},   {"TerrainsEx.wd", "Terrains"},
	{"Wave22kH.wd", "Sounds"},       {"Update001.wd", "Update"},  {"Update002.wd", "Update"},
};

/** GUIDs of the sample files; fixed so that the data set is the same on every build. */
constexpr GUID SampleArchiveMemberGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr GUID SampleLooseGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

std::string GuidTarget(const GUID& guid)
{
	CCountedString text;
	GuidToText(text, &guid);
	return std::string(">") + text.Text();
}

std::string Stem(const std::string& name)
{
	return name.substr(0, name.find('.'));
}
} // namespace

void AddInstallationArchives(CDataSet& data)
{
	for (const SInstallationArchive& archive : InstallationArchives)
	{
		SMemberOptions text;
		text.text = true;
		text.compressed = true;
		data.Archive(archive.name)
			.AddMember(std::string(archive.folder) + "\\" + Stem(archive.name) + ".txt",
					   std::string("Sample member of ") + archive.name + ".\n", text);
	}
	// Updates are newer than the archives they update.
	data.Archive("Update001.wd").SetTimeStamp(SampleArchiveStamp + FileTimeDay);
	data.Archive("Update002.wd").SetTimeStamp(SampleArchiveStamp + 2 * FileTimeDay);
}

void AddArchiveFormSamples(CDataSet& data)
{
	// Levels.wd keeps its header and directory compressed.
	CArchiveWriter& levels = data.Archive("Levels.wd");
	levels.SetCompressed(true);
	SMemberOptions plain;
	plain.header.name = "Plain sample";
	plain.header.value = 0x00015350; // "PS", version 1
	levels.AddMember("Levels\\PlainSample.dat", std::string("plain stored body"), plain);

	// A member with a GUID, and links to it by name and by GUID.
	CArchiveWriter& update = data.Archive("Update001.wd");
	SMemberOptions withGuid;
	withGuid.compressed = true;
	withGuid.compressedOnDisc = true;
	withGuid.header.name = "Guid sample";
	withGuid.header.hasGuid = true;
	withGuid.header.guid = SampleArchiveMemberGuid;
	update.AddMember("Update\\GuidSample.dat", std::string("member found by its GUID"), withGuid);
	update.AddLink("Update\\LinkByName.dat", "Update\\GuidSample.dat");
	update.AddLink("Update\\LinkByGuid.dat", GuidTarget(SampleArchiveMemberGuid));

	// The later update replaces a member of the earlier one.
	SMemberOptions replaced;
	replaced.text = true;
	data.Archive("Update002.wd")
		.AddMember("Update\\Update001.txt", std::string("Replaced by Update002.wd.\n"), replaced);
}

void AddLooseFileSamples(CDataSet& data)
{
	data.WriteLoose("Samples\\Headerless.txt", {}, std::string("A loose file without header.\n"), false);

	SHeaderFields plain;
	plain.name = "Loose plain";
	plain.value = 0x00014C50; // "PL", version 1
	data.WriteLoose("Samples\\Plain.dat", plain, std::string("loose plain body"), false);

	SHeaderFields compressed;
	compressed.name = "Loose compressed";
	compressed.value = 0x00014C43; // "CL", version 1
	compressed.hasGuid = true;
	compressed.guid = SampleLooseGuid;
	data.WriteLoose("Samples\\Compressed.dat", compressed, std::string("loose compressed body"), true);

	data.WriteLooseLink("Samples\\LinkByName.dat", {}, "Samples\\Plain.dat", false);
	data.WriteLooseLink("Samples\\LinkByGuid.dat", {}, GuidTarget(SampleLooseGuid), true);
}

namespace
{
void AppendCountedText(std::vector<u8>& out, const char* text)
{
	const std::string value(text);
	AppendU32(out, static_cast<u32>(value.size()));
	out.insert(out.end(), value.begin(), value.end());
}
} // namespace

void AddLanguageFile(CDataSet& data)
{
	std::vector<u8> body;
	AppendU32(body, LanguageFileMagic);
	AppendU32(body, LanguageFileVersion);
	AppendU32(body, static_cast<u32>(EnglishTextCount));
	for (int i = 0; i < EnglishTextCount; ++i)
	{
		AppendCountedText(body, EnglishTexts[i].key);
		AppendCountedText(body, EnglishTexts[i].text);
	}
	SMemberOptions options;
	options.compressed = true;
	data.Archive("Language.wd").AddMember(LanguageFileName, body, options);
}

void BuildSampleData(CDataSet& data)
{
	AddInstallationArchives(data);
	AddArchiveFormSamples(data);
	AddLooseFileSamples(data);
	AddLanguageFile(data);
}
