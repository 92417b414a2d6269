/*
 * Builds a data folder by mapping backslashed data-file names to paths below one absolute root.
 * Loose files and links are encoded and written at once, while archives gather in m_archives and
 * reach the disc only through WriteArchives, so that call belongs after the last member is added.
 * A failed write raises m_failures and the work goes on.
 */
#include "databuilder/DataSet.h"

#include "platform/Registry.h"

#include <cstdio>
#include <filesystem>

CDataSet::CDataSet(const std::string& root)
{
	std::error_code error;
	std::filesystem::path path = std::filesystem::absolute(root, error).lexically_normal();
	m_root = path.string();
	// DiskPath and GetDataPath add their own slash, so "/data/" must become "/data" here. The size
	// check keeps a root of "/" from becoming empty.
	while (m_root.size() > 1 && m_root.back() == '/')
		m_root.pop_back();
}

// The reference points into m_archives: a later call with a new name can move the elements and
// leave it dangling, so fetch it again after adding an archive.
CArchiveWriter& CDataSet::Archive(const std::string& name)
{
	for (auto& archive : m_archives)
		if (archive.first == name)
			return archive.second;
	m_archives.emplace_back(name, CArchiveWriter());
	m_archives.back().second.SetTimeStamp(SampleArchiveStamp);
	return m_archives.back().second;
}

std::string CDataSet::DiskPath(const std::string& name) const
{
	std::string path = m_root + "/" + name;
	for (char& c : path)
		if (c == '\\')
			c = '/';
	return path;
}

void CDataSet::WriteLoose(const std::string& name, const SHeaderFields& header, const std::vector<u8>& body,
						  bool compressed)
{
	if (!WriteFileBytes(DiskPath(name), EncodeDataFile(header, body, compressed)))
		++m_failures;
}

void CDataSet::WriteLoose(const std::string& name, const SHeaderFields& header, const std::string& body,
						  bool compressed)
{
	WriteLoose(name, header, std::vector<u8>(body.begin(), body.end()), compressed);
}

void CDataSet::WriteLooseLink(const std::string& name, const SHeaderFields& header, const std::string& target,
							  bool compressed)
{
	if (!WriteFileBytes(DiskPath(name), EncodeLinkFile(header, target, compressed)))
		++m_failures;
}

void CDataSet::WriteArchives()
{
	for (const auto& archive : m_archives)
		if (!archive.second.WriteTo(DiskPath("WDFiles\\" + archive.first)))
			++m_failures;
}

std::string CDataSet::GetDataPath() const
{
	return m_root + "/WDFiles\\*.wd;" + m_root + "/>";
}

void CDataSet::WriteMachineRegistry(const std::string& path, const std::string& outputDir)
{
	std::string text = "REGEDIT4\n"
					   "\n"
					   "[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\n"
					   "\"DataPath\"=" +
					   QuoteRegistryText(GetDataPath()) + "\n";
	if (!outputDir.empty())
	{
		text += "\"OutputDir\"=" + QuoteRegistryText(outputDir.back() == '/' ? outputDir : outputDir + "/") + "\n";
	}
	if (!WriteFileBytes(path, std::vector<u8>(text.begin(), text.end())))
	{
		++m_failures;
	}
}
